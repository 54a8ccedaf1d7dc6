// Runs the real kro binary in a fresh folder and reads back what it left.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game_writer.h"

namespace kt {

// A fresh temporary folder, removed with everything in it.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

struct RunOptions {
    std::vector<std::string> env;  // NAME=VALUE added to the environment
    long fileSizeLimit = -1;       // bytes; SIGXFSZ is ignored when set
};

struct RunResult {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;  // exit status, or 128 + signal
};

// kro with args, in folder. KRO_TEXT_KEY is unset unless options set it.
RunResult runKro(const std::filesystem::path& folder, const std::vector<std::string>& args, const RunOptions& options = {});

// Every file below folder by its relative path; a folder is listed as
// "name/" with no bytes.
gw::Files readTree(const std::filesystem::path& folder);

std::string text(const gw::Bytes& bytes);

}  // namespace kt
