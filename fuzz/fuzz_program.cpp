// Fuzz target: the whole program on a damaged game. The input is cut into a
// directory file, three volumes, OBJECT and WORDS.TOK; kro -a and a few single
// extractions run in a fresh folder. Nothing may be written outside that
// folder, nothing but kro's own output names may appear in it, and no
// temporary file may be left.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/kro/command_line.h"
#include "text/text_cipher.h"

namespace fs = std::filesystem;

namespace {

const char* const INPUT_NAMES[] = {"GDIR", "GVOL.0", "GVOL.1", "GVOL.2", "OBJECT", "WORDS.TOK"};
fs::path parent;
fs::path home;  // the folder the fuzzer was started in, which it writes to

void runKro(std::vector<std::string> args)
{
    std::vector<char*> argv;
    static char program[] = "kro";
    argv.push_back(program);
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int status = kroMain(static_cast<int>(args.size() + 1), argv.data());
    if (status != 0 && status != 1)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // kro's messages are not looked at here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    std::string pattern = (fs::temp_directory_path() / "kro-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    parent = pattern;
    home = fs::current_path();
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(parent, ignored);
    });
    loadTextKey();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Six little-endian lengths, then the files' bytes one after the other.
    if (size < 12)
        return 0;
    const fs::path work = parent / "game";
    fs::remove_all(work);
    fs::create_directory(work);
    std::size_t at = 12;
    for (int i = 0; i < 6; i++) {
        std::size_t length = static_cast<std::size_t>(data[2 * i] | data[2 * i + 1] << 8);
        length = std::min(length, size - at);
        std::ofstream(work / INPUT_NAMES[i], std::ios::binary)
            .write(reinterpret_cast<const char*>(data + at), static_cast<std::streamsize>(length));
        at += length;
    }

    if (::chdir(work.c_str()) != 0)
        std::abort();
    runKro({"-a"});
    runKro({"-l2", "0"});
    runKro({"-p2", "1"});
    runKro({"-s", "2"});
    runKro({"-v", "ALL"});
    if (::chdir(home.c_str()) != 0)
        std::abort();

    for (const auto& entry : fs::directory_iterator(parent))
        if (entry.path().filename() != "game")
            std::abort();
    static const std::regex allowed(
        "GDIR|GVOL\\.[012]|OBJECT|WORDS\\.TOK|OBJECT\\.NEW|WORDS\\.TXT|LOGIC\\.0|PICTURE\\.1|SOUND\\.2|"
        "LOGIC|PICTURE|VIEW|SOUND|LOGIC/LOGIC\\.[0-9]+|PICTURE/PICTURE\\.[0-9]+|VIEW/VIEW\\.[0-9]+|SOUND/"
        "SOUND\\.[0-9]+");
    for (const auto& entry : fs::recursive_directory_iterator(work))
        if (!std::regex_match(fs::relative(entry.path(), work).generic_string(), allowed))
            std::abort();
    return 0;
}
