// The kro-render command line: pictures and views to PNG, logics to text,
// sounds to MIDI.
#include "render/render_command_line.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "common/dump_file.h"
#include "common/game_file.h"
#include "common/report.h"
#include "render/logic_listing.h"
#include "render/picture_render.h"
#include "render/png_writer.h"
#include "render/sound_midi.h"
#include "render/view_render.h"
#include "text/text_cipher.h"

namespace {

constexpr long long LARGEST_INPUT = 1048576;
// A listing can run to tens of thousands of times its logic (one long
// message printed in every line); past this it is refused.
constexpr std::size_t LARGEST_LISTING = 67108864;

enum class Mode { NONE, PICTURES, VIEWS, LOGICS, SOUNDS };

struct Options {
    Mode mode = Mode::NONE;
    bool wide = true;
    std::string outputFolder;  // empty: beside each input
    unsigned jobs = 1;
};

bool endsWith(const std::string& text, const char* end)
{
    std::size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

std::string baseName(const std::string& name)
{
    std::string::size_type slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// What one file gave: the rest of its line on standard output, what goes to
// standard error, and whether it was done.
struct Outcome {
    std::string text;
    std::string error;
    bool done = false;
};

void failWith(Outcome& outcome, const std::string& error)
{
    outcome.text = "Error.\n";
    outcome.error = "kro-render: " + error + "\n";
    outcome.done = false;
}

std::string reason(int error) { return std::strerror(error != 0 ? error : EIO); }

// The whole file, or false with the reason in outcome.
bool readInput(const std::string& name, std::vector<std::uint8_t>& bytes, Outcome& outcome)
{
    GameFile file;
    errno = 0;
    if (!openGameFile(file, name)) {
        // A folder, a device or a pipe opens but is no file to read.
        if (errno != 0)
            failWith(outcome, "cannot read " + name + ": " + reason(errno));
        else if (nameIsFolder(name))
            failWith(outcome, "cannot read " + name + ": " + reason(EISDIR));
        else
            failWith(outcome, "cannot read " + name + ": not a regular file");
        return false;
    }
    if (file.size > LARGEST_INPUT) {
        failWith(outcome, name + ": larger than 1048576 bytes");
        return false;
    }
    bytes.resize(static_cast<std::size_t>(file.size));
    errno = 0;
    if (readAt(file, 0, bytes.data(), bytes.size()) != bytes.size()) {
        failWith(outcome, "cannot read " + name + ": " + reason(errno));
        return false;
    }
    return true;
}

// Writes bytes as the file output, whole or not at all.
bool writeWhole(const std::string& output, const std::uint8_t* data, std::size_t size, Outcome& outcome)
{
    DumpFile file;
    if (openDumpFile(file, output)) {
        writeDump(file, data, size);
        if (closeDumpFile(file))
            return true;
    }
    failWith(outcome, "cannot write " + output + ": " + reason(file.error));
    return false;
}

void renderPictureFile(const std::string& stem, const std::vector<std::uint8_t>& bytes, bool wide, Outcome& outcome)
{
    // 54 KiB of screens per thread, drawn over for each picture.
    thread_local PictureScreens screens;
    renderPicture(bytes.data(), bytes.size(), screens);
    for (auto [screen, suffix] :
        {std::pair{&screens.visScreen, ".vis.png"}, std::pair{&screens.priScreen, ".pri.png"}}) {
        std::string output = stem + suffix;
        int error = 0;
        if (!writePng(output, SCREEN_WIDTH, SCREEN_HEIGHT, screen->data(), false, wide, &error)) {
            failWith(outcome, "cannot write " + output + ": " + reason(error));
            return;
        }
    }
    outcome = {"Done.\n", "", true};
}

void renderViewFile(const std::string& stem, const std::vector<std::uint8_t>& bytes, bool wide, Outcome& outcome)
{
    ViewSheet sheet = renderView(bytes.data(), bytes.size());
    if (sheet.tooLarge) {
        failWith(outcome, stem + ": view sheet too large");
        return;
    }
    std::string output = stem + ".cels.png";
    int error = 0;
    if (!writePng(output, sheet.width, sheet.height, sheet.pixels.data(), true, wide, &error)) {
        failWith(outcome, "cannot write " + output + ": " + reason(error));
        return;
    }
    outcome = {sheet.damaged ? "Done (damaged view data).\n" : "Done.\n", "", true};
}

void listLogicFile(
    const std::string& name, const std::string& stem, const std::vector<std::uint8_t>& bytes, Outcome& outcome)
{
    const std::string output = stem + ".txt";
    DumpFile file;
    if (!openDumpFile(file, output)) {
        failWith(outcome, "cannot write " + output + ": " + reason(file.error));
        return;
    }
    // The listing goes into the file piece by piece as it is made.
    std::size_t written = 0;
    bool tooLarge = false;
    LogicListing listing = listLogic(bytes, baseName(name), TEXT_KEY, [&](std::string_view piece) {
        written += piece.size();
        if (written > LARGEST_LISTING) {
            tooLarge = true;
            return false;
        }
        writeDump(file, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
        return !file.failed;
    });
    if (tooLarge) {
        discardDumpFile(file);
        failWith(outcome, name + ": listing larger than " + std::to_string(LARGEST_LISTING) + " bytes");
        return;
    }
    if (!closeDumpFile(file)) {
        failWith(outcome, "cannot write " + output + ": " + reason(file.error));
        return;
    }
    outcome = {listing.damaged ? "Done (damaged logic data).\n" : "Done.\n", "", true};
}

void convertSoundFile(const std::string& stem, const std::vector<std::uint8_t>& bytes, Outcome& outcome)
{
    SoundMidi midi = soundToMidi(bytes);
    if (writeWhole(stem + ".mid", midi.bytes.data(), midi.bytes.size(), outcome))
        outcome = {midi.damaged ? "Done (damaged sound data).\n" : "Done.\n", "", true};
}

// The outputs are named after the input, beside it or in the folder.
std::string outputStem(const std::string& name, const Options& options)
{
    return options.outputFolder.empty() ? name : options.outputFolder + "/" + baseName(name);
}

// The first output a mode writes for a stem.
std::string firstOutput(const std::string& stem, Mode mode)
{
    switch (mode) {
    case Mode::PICTURES:
        return stem + ".vis.png";
    case Mode::VIEWS:
        return stem + ".cels.png";
    case Mode::LOGICS:
        return stem + ".txt";
    case Mode::SOUNDS:
        return stem + ".mid";
    case Mode::NONE:
        break;
    }
    return stem;
}

// For each file whose outputs would have the name of an earlier file's
// (a/X and b/X into one folder, X and ./X), the error that refuses it;
// empty for the others. Decided from the names alone, before any file is
// rendered, so that the earlier file's outputs are kept on any number of
// threads.
std::vector<std::string> refusedAsSameOutput(const std::vector<std::string>& names, const Options& options)
{
    std::vector<std::string> refusals(names.size());
    std::map<std::string, std::size_t> firstWith;
    for (std::size_t i = 0; i < names.size(); i++) {
        const std::string stem = outputStem(names[i], options);
        const std::string key = std::filesystem::path(stem).lexically_normal().string();
        auto [earlier, isNew] = firstWith.emplace(key, i);
        if (!isNew)
            refusals[i] = names[i] + ": its output " + firstOutput(stem, options.mode) + " is already written by " +
                names[earlier->second];
    }
    return refusals;
}

// Renders one file and writes its output; never throws.
Outcome renderFile(const std::string& name, const std::string& refusal, const Options& options)
{
    Outcome outcome;
    if (!refusal.empty()) {
        failWith(outcome, refusal);
        return outcome;
    }
    try {
        const std::string stem = outputStem(name, options);
        std::vector<std::uint8_t> bytes;
        if (readInput(name, bytes, outcome)) {
            switch (options.mode) {
            case Mode::PICTURES:
                renderPictureFile(stem, bytes, options.wide, outcome);
                break;
            case Mode::VIEWS:
                renderViewFile(stem, bytes, options.wide, outcome);
                break;
            case Mode::LOGICS:
                listLogicFile(name, stem, bytes, outcome);
                break;
            case Mode::SOUNDS:
                convertSoundFile(stem, bytes, outcome);
                break;
            case Mode::NONE:
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        // This file's sheet or image did not fit in memory; the next may.
        failWith(outcome, name + ": out of memory");
    }
    return outcome;
}

const char* const USAGE = "Usage: kro-render -p [-n] FILE...    pictures: FILE.vis.png and FILE.pri.png\n"
                          "       kro-render -v [-n] FILE...    views: FILE.cels.png\n"
                          "       kro-render -l FILE...         logics: FILE.txt\n"
                          "       kro-render -s FILE...         sounds: FILE.mid\n"
                          "       kro-render -h | --help        this usage\n"
                          "       kro-render --version          the version\n"
                          "Options, in any order before the files: -n native scale; -o DIR outputs into DIR;\n"
                          "-j N up to N files at once; -- ends the options.\n";

int usageError()
{
    std::fputs(USAGE, stderr);
    std::fflush(stderr);
    return 2;
}

// Prints one file's line, and its error on standard error.
void report(const Outcome& outcome, int& status)
{
    say("%s", outcome.text.c_str());
    if (!outcome.error.empty()) {
        std::fputs(outcome.error.c_str(), stderr);
        std::fflush(stderr);
    }
    if (!outcome.done)
        status = 1;
}

// The files of a run, rendered by jobs threads that take them in turn;
// their texts are printed in the order of the files as each is ready, so
// that what is printed is what one-by-one rendering prints.
int renderAll(const std::vector<std::string>& names, const Options& options)
{
    int status = 0;
    const std::vector<std::string> refusals = refusedAsSameOutput(names, options);
    auto oneByOne = [&] {
        // Each name is shown before its file is read.
        for (std::size_t i = 0; i < names.size(); i++) {
            say("Rendering %s... ", names[i].c_str());
            report(renderFile(names[i], refusals[i], options), status);
        }
        return status;
    };
    if (options.jobs == 1 || names.size() < 2)
        return oneByOne();

    std::vector<Outcome> outcomes(names.size());
    std::vector<bool> ready(names.size(), false);
    std::mutex lock;
    std::condition_variable readyChanged;
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> stop = false;

    auto work = [&] {
        for (std::size_t i = next++; i < names.size() && !stop; i = next++) {
            Outcome outcome = renderFile(names[i], refusals[i], options);
            std::lock_guard<std::mutex> hold(lock);
            outcomes[i] = std::move(outcome);
            ready[i] = true;
            readyChanged.notify_all();
        }
    };
    std::vector<std::thread> threads;
    const unsigned jobs = std::min<unsigned>(options.jobs, static_cast<unsigned>(names.size()));
    // As many threads as the system gives, up to jobs: where it gives none
    // (a limit on processes or memory), this thread does the work alone.
    try {
        threads.reserve(jobs);
        for (unsigned t = 0; t < jobs; t++)
            threads.emplace_back(work);
    } catch (const std::exception&) {
        if (threads.empty())
            return oneByOne();
    }
    // The threads are joined on every way out, a failed write on standard
    // output too.
    struct Join {
        std::vector<std::thread>& threads;
        std::atomic<bool>& stop;
        ~Join()
        {
            stop = true;
            for (std::thread& thread : threads)
                thread.join();
        }
    } join{threads, stop};

    for (std::size_t i = 0; i < names.size(); i++) {
        Outcome outcome;
        {
            std::unique_lock<std::mutex> hold(lock);
            readyChanged.wait(hold, [&] { return ready[i]; });
            outcome = std::move(outcomes[i]);
        }
        say("Rendering %s... ", names[i].c_str());
        report(outcome, status);
    }
    return status;
}

bool setMode(Options& options, Mode mode)
{
    if (options.mode != Mode::NONE && options.mode != mode)
        return false;
    options.mode = mode;
    return true;
}

bool readJobs(const char* text, unsigned& jobs)
{
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || errno != 0 || value < 1 || value > 1024)
        return false;
    jobs = static_cast<unsigned>(value);
    return true;
}

}  // namespace

int renderMain(int argc, char** argv)
{
    Options options;
    options.jobs = std::max(1u, std::thread::hardware_concurrency());
    bool nativeScale = false;
    int first = 1;
    // Options in any order before the files, letters combined (-pn), -o and
    // -j with their value in the next argument or joined (-j4); -- ends them.
    for (; first < argc; first++) {
        const char* arg = argv[first];
        if (std::strcmp(arg, "--") == 0) {
            first++;
            break;
        }
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            say("%s", USAGE);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            say("kro-render %s\n", KRO_VERSION);
            return 0;
        }
        if (arg[0] != '-' || arg[1] == '\0')
            break;
        bool valueTaken = false;
        for (const char* letter = arg + 1; *letter != '\0' && !valueTaken; letter++) {
            bool known = true;
            switch (*letter) {
            case 'p':
                known = setMode(options, Mode::PICTURES);
                break;
            case 'v':
                known = setMode(options, Mode::VIEWS);
                break;
            case 'l':
                known = setMode(options, Mode::LOGICS);
                break;
            case 's':
                known = setMode(options, Mode::SOUNDS);
                break;
            case 'n':
                nativeScale = true;
                break;
            case 'o':
            case 'j': {
                // The value: the rest of this argument, or the next one.
                const char* value = letter[1] != '\0' ? letter + 1 : (first + 1 < argc ? argv[++first] : nullptr);
                if (value == nullptr)
                    return usageError();
                if (*letter == 'o')
                    options.outputFolder = value;
                else if (!readJobs(value, options.jobs))
                    return usageError();
                valueTaken = true;
                break;
            }
            default:
                known = false;
            }
            if (!known)
                return usageError();
        }
    }
    if (options.mode == Mode::NONE || first >= argc)
        return usageError();
    if (nativeScale && options.mode != Mode::PICTURES && options.mode != Mode::VIEWS)
        return usageError();
    options.wide = !nativeScale;
    if (!options.outputFolder.empty() && !nameIsFolder(options.outputFolder)) {
        std::fprintf(stderr, "kro-render: %s is not a folder\n", options.outputFolder.c_str());
        return usageError();
    }

    std::vector<std::string> names;
    for (int i = first; i < argc; i++) {
        std::string name = argv[i];
        // The outputs of an earlier run, caught by the same wildcard.
        if (!endsWith(name, ".png") && !endsWith(name, ".txt") && !endsWith(name, ".mid"))
            names.push_back(name);
    }
    return renderAll(names, options);
}
