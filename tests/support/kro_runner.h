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
    std::vector<std::string> env{};     // NAME=VALUE added to the environment
    long fileSizeLimit = -1;            // bytes; SIGXFSZ is left at its default, as in a shell
    bool faultShim = false;             // preload the fault shim, which env steers
    std::vector<int> ignoredSignals{};  // set to be ignored before kro starts, as nohup does
    std::string stdoutFile{};           // standard output goes to this file instead of the pipe
    bool mergeErrors = false;           // standard error goes where standard output goes, in order
    std::vector<int> closedStreams{};   // of descriptors 0, 1 and 2: closed when the program starts
};

struct RunResult {
    std::string out;  // standard output
    std::string err;  // standard error
    int status = -1;  // exit status, or 128 + signal
    double seconds = 0;
    long peakKiB = 0;  // the most memory the program held (its largest resident set)
};

// A program started and not yet waited for.
struct Running {
    int pid = -1;
    int outFd = -1;
    int errFd = -1;
    double started = 0;
};

// Starts program with args in folder; finishProgram reads what it prints
// until it ends. The program must not fill a pipe before it is finished.
Running startProgram(const std::string& program, const std::filesystem::path& folder,
    const std::vector<std::string>& args, const RunOptions& options = {});
RunResult finishProgram(Running& running);

// kro with args, in folder. KRO_TEXT_KEY is unset unless options set it.
RunResult runKro(
    const std::filesystem::path& folder, const std::vector<std::string>& args, const RunOptions& options = {});
// Another program (kro-render) the same way.
RunResult runProgram(const std::string& program, const std::filesystem::path& folder,
    const std::vector<std::string>& args, const RunOptions& options = {});

// Every file below folder by its relative path; a folder is listed as
// "name/" with no bytes.
gw::Files readTree(const std::filesystem::path& folder);

std::string text(const gw::Bytes& bytes);

// One row of a command-line table: the folder kro starts in, what it must
// print and return, and what the folder must hold afterwards.
struct CliCase {
    std::string name{};
    std::vector<std::string> args{};
    gw::Files files{};  // the folder at the start
    std::string out{};  // standard output after the banner, exactly
    int status = 0;
    gw::Files written{};  // what the folder holds afterwards besides the files above
                          // (a later entry of the same name replaces it; a folder is "NAME/")
    RunOptions options{};
};

extern const std::string BANNER;

// Runs the case in a fresh folder and checks all of it.
void expectCase(const CliCase& c);

}  // namespace kt
