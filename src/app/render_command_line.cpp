// The kro-render command line: its modes, its options, and the files run
// through the mode's converter in order.
#include "app/render_command_line.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/render_runner.h"
#include "common/dump_file.h"
#include "common/game_file.h"
#include "common/paths.h"
#include "common/report.h"
#include "logic/logic_assembler.h"
#include "logic/logic_listing.h"
#include "render/picture_render.h"
#include "render/png_writer.h"
#include "render/view_render.h"
#include "sound/sound_midi.h"
#include "sound/sound_wav.h"
#include "text/text_cipher.h"

namespace {

constexpr long long LARGEST_INPUT = 1048576;
// A listing can run to tens of thousands of times its logic (one long
// message printed in every line); past this it is refused.
constexpr std::size_t LARGEST_LISTING = 67108864;
constexpr long MOST_JOBS = 1024;

// One file to convert: its name as given, the stem of its outputs (the
// name, or the folder of -o and the file's name), its bytes.
struct Job {
    const std::string& name;
    const std::string stem;
    const std::vector<std::uint8_t>& bytes;
    bool wide;  // images two pixels wide for each pixel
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

// Starts and completes an output file; a failure is the file's error, with
// the system's reason.
bool openOutput(DumpFile& file, const std::string& output, Outcome& outcome)
{
    if (openDumpFile(file, output))
        return true;
    failWith(outcome, "cannot write " + output + ": " + reason(file.error));
    return false;
}

bool closeOutput(DumpFile& file, const std::string& output, Outcome& outcome)
{
    if (closeDumpFile(file))
        return true;
    failWith(outcome, "cannot write " + output + ": " + reason(file.error));
    return false;
}

// Writes bytes as the file output, whole or not at all.
bool writeWhole(const std::string& output, const std::uint8_t* data, std::size_t size, Outcome& outcome)
{
    DumpFile file;
    if (!openOutput(file, output, outcome))
        return false;
    writeDump(file, data, size);
    return closeOutput(file, output, outcome);
}

void renderPictureFile(const Job& job, Outcome& outcome)
{
    // 54 KiB of screens per thread, drawn over for each picture.
    thread_local PictureScreens screens;
    renderPicture(job.bytes.data(), job.bytes.size(), screens);
    for (auto [screen, suffix] :
        {std::pair{&screens.visScreen, ".vis.png"}, std::pair{&screens.priScreen, ".pri.png"}}) {
        std::string output = job.stem + suffix;
        int error = 0;
        if (!writePng(output, SCREEN_WIDTH, SCREEN_HEIGHT, screen->data(), false, job.wide, &error)) {
            failWith(outcome, "cannot write " + output + ": " + reason(error));
            return;
        }
    }
    outcome = {"Done.\n", "", true};
}

void renderViewFile(const Job& job, Outcome& outcome)
{
    ViewSheet sheet = renderView(job.bytes.data(), job.bytes.size());
    if (sheet.tooLarge) {
        failWith(outcome, job.name + ": view sheet too large");
        return;
    }
    std::string output = job.stem + ".cels.png";
    int error = 0;
    if (!writePng(output, sheet.width, sheet.height, sheet.pixels.data(), true, job.wide, &error)) {
        failWith(outcome, "cannot write " + output + ": " + reason(error));
        return;
    }
    outcome = {sheet.damaged ? "Done (damaged view data).\n" : "Done.\n", "", true};
}

void listLogicFile(const Job& job, Outcome& outcome)
{
    const std::string output = job.stem + ".txt";
    DumpFile file;
    if (!openOutput(file, output, outcome))
        return;
    // The listing goes into the file piece by piece as it is made.
    std::size_t written = 0;
    bool tooLarge = false;
    LogicListing listing = listLogic(job.bytes, baseName(job.name), TEXT_KEY, [&](std::string_view piece) {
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
        failWith(outcome, job.name + ": listing larger than " + std::to_string(LARGEST_LISTING) + " bytes");
        return;
    }
    if (!closeOutput(file, output, outcome))
        return;
    outcome = {listing.damaged ? "Done (damaged logic data).\n" : "Done.\n", "", true};
}

void convertSoundFile(const Job& job, Outcome& outcome)
{
    SoundMidi midi = soundToMidi(job.bytes);
    if (writeWhole(job.stem + ".mid", midi.bytes.data(), midi.bytes.size(), outcome))
        outcome = {midi.damaged ? "Done (damaged sound data).\n" : "Done.\n", "", true};
}

void renderWavFile(const Job& job, Outcome& outcome)
{
    const std::string output = job.stem + ".wav";
    DumpFile file;
    if (!openOutput(file, output, outcome))
        return;
    // The samples go into the file piece by piece as they are made.
    const SoundWav wav = soundToWav(job.bytes, [&](std::span<const std::uint8_t> piece) {
        writeDump(file, piece.data(), piece.size());
        return !file.failed;
    });
    if (!closeOutput(file, output, outcome))
        return;
    outcome = {wav.damaged ? "Done (damaged sound data).\n" : "Done.\n", "", true};
}

void assembleListingFile(const Job& job, Outcome& outcome)
{
    const std::string_view listing(reinterpret_cast<const char*>(job.bytes.data()), job.bytes.size());
    const AssembledLogic logic = assembleLogic(listing, TEXT_KEY);
    if (!logic.ok) {
        failWith(outcome, job.name + ":" + std::to_string(logic.line) + ": " + logic.reason);
        return;
    }
    if (writeWhole(job.stem, logic.bytes.data(), logic.bytes.size(), outcome))
        outcome = {"Done.\n", "", true};
}

// The outputs of an earlier run, caught by the same wildcard as the inputs.
constexpr std::array<const char*, 4> EARLIER_OUTPUTS = {".png", ".txt", ".mid", ".wav"};

// The modes, in the order of the usage. A mode is one row: its letter,
// whether it takes -n, its usage line, the suffix of its first output (named
// when two inputs would write it), the inputs it passes over, the one
// suffix its inputs must have (taken off for the outputs' names), and the
// converter that writes its outputs.
struct RenderMode {
    char letter;
    bool scales;
    const char* usage;
    const char* firstOutput;
    std::span<const char* const> passesOver;
    const char* inputSuffix;
    void (*convert)(const Job& job, Outcome& outcome);
};

const RenderMode MODES[] = {
    {'p', true, "kro-render -p [-n] FILE...    pictures: FILE.vis.png and FILE.pri.png", ".vis.png", EARLIER_OUTPUTS,
        "", renderPictureFile},
    {'v', true, "kro-render -v [-n] FILE...    views: FILE.cels.png", ".cels.png", EARLIER_OUTPUTS, "", renderViewFile},
    {'l', false, "kro-render -l FILE...         logics: FILE.txt", ".txt", EARLIER_OUTPUTS, "", listLogicFile},
    {'s', false, "kro-render -s FILE...         sounds: FILE.mid", ".mid", EARLIER_OUTPUTS, "", convertSoundFile},
    {'a', false, "kro-render -a FILE...         sounds: FILE.wav", ".wav", EARLIER_OUTPUTS, "", renderWavFile},
    {'c', false, "kro-render -c FILE.txt...     listings back to logics: FILE", "", {}, ".txt", assembleListingFile},
};

const RenderMode* modeOf(char letter)
{
    for (const RenderMode& mode : MODES)
        if (mode.letter == letter)
            return &mode;
    return nullptr;
}

std::string usage()
{
    std::string text;
    for (const RenderMode& mode : MODES)
        text += std::string(&mode == MODES ? "Usage: " : "       ") + mode.usage + "\n";
    text += "       kro-render -h | --help        this usage\n"
            "       kro-render --version          the version\n"
            "Options, in any order before the files: -n native scale (-p, -v);\n"
            "-o DIR outputs into DIR; -j N up to N files at once (1 to 1024); -- ends them.\n";
    return text;
}

struct Options {
    const RenderMode* mode = nullptr;
    bool wide = true;
    std::string outputFolder;  // empty: beside each input
    unsigned jobs = 1;
};

bool endsWith(const std::string& text, const char* end)
{
    std::size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Whether the name is one the mode takes: one that ends in the mode's input
// suffix after at least one other byte of the file's name.
bool takes(const std::string& name, const RenderMode& mode)
{
    const std::string_view suffix = mode.inputSuffix;
    const std::string_view base = baseName(name);
    return base.size() > suffix.size() && base.substr(base.size() - suffix.size()) == suffix;
}

// The outputs are named after the input (without the mode's input suffix),
// beside it or in the folder.
std::string outputStem(const std::string& name, const Options& options)
{
    std::string stem = options.outputFolder.empty() ? name : options.outputFolder + "/" + std::string(baseName(name));
    if (takes(name, *options.mode))
        stem.resize(stem.size() - std::strlen(options.mode->inputSuffix));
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
            refusals[i] = names[i] + ": its output " + stem + options.mode->firstOutput + " is already written by " +
                names[earlier->second];
    }
    return refusals;
}

// Converts one file and writes its outputs; never throws.
Outcome renderFile(const std::string& name, const std::string& refusal, const Options& options)
{
    Outcome outcome;
    if (*options.mode->inputSuffix != '\0' && !takes(name, *options.mode)) {
        failWith(outcome, name + ": a listing's name ends in " + options.mode->inputSuffix);
        return outcome;
    }
    if (!refusal.empty()) {
        failWith(outcome, refusal);
        return outcome;
    }
    try {
        std::vector<std::uint8_t> bytes;
        if (readInput(name, bytes, outcome))
            options.mode->convert({name, outputStem(name, options), bytes, options.wide}, outcome);
    } catch (const std::bad_alloc&) {
        // This file's sheet or image did not fit in memory; the next may.
        failWith(outcome, name + ": out of memory");
    }
    return outcome;
}

// A wrong command line: what is wrong, then the usage, on standard error.
int usageError(const std::string& wrong)
{
    std::fprintf(stderr, "kro-render: %s\n%s", wrong.c_str(), usage().c_str());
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

bool readJobs(const char* text, unsigned& jobs)
{
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || errno != 0 || value < 1 || value > MOST_JOBS)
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
        const std::string arg = argv[first];
        if (arg == "--") {
            first++;
            break;
        }
        if (arg == "-h" || arg == "--help") {
            say("%s", usage().c_str());
            return 0;
        }
        if (arg == "--version") {
            say("kro-render %s\n", KRO_VERSION);
            return 0;
        }
        if (arg[0] != '-' || arg.size() == 1)
            break;
        if (arg[1] == '-')
            return usageError("unknown option " + arg);
        for (std::size_t at = 1; at < arg.size(); at++) {
            const char letter = arg[at];
            const std::string option = std::string("-") + letter;
            if (letter == 'n') {
                nativeScale = true;
            } else if (letter == 'o' || letter == 'j') {
                // The value: the rest of this argument, or the next one.
                const char* value =
                    at + 1 < arg.size() ? argv[first] + at + 1 : (first + 1 < argc ? argv[++first] : nullptr);
                if (value == nullptr)
                    return usageError(option + (letter == 'o' ? " needs a folder" : " needs a number from 1 to 1024"));
                if (letter == 'o')
                    options.outputFolder = value;
                else if (!readJobs(value, options.jobs))
                    return usageError("-j takes a number from 1 to 1024, not " + std::string(value));
                break;
            } else if (const RenderMode* mode = modeOf(letter)) {
                if (options.mode != nullptr && options.mode != mode)
                    return usageError(
                        std::string("-") + options.mode->letter + " and " + option + ": one mode at a time");
                options.mode = mode;
            } else {
                return usageError("unknown option " + option);
            }
        }
    }
    if (options.mode == nullptr)
        return usageError("no mode: one of -p, -v, -l, -s, -a, -c is needed");
    if (first >= argc)
        return usageError("no file given");
    if (nativeScale && !options.mode->scales)
        return usageError(std::string("-n is for -p and -v, not -") + options.mode->letter);
    options.wide = !nativeScale;
    if (!options.outputFolder.empty() && !nameIsFolder(options.outputFolder))
        return usageError(options.outputFolder + " is not a folder");

    std::vector<std::string> names;
    for (int i = first; i < argc; i++) {
        std::string name = argv[i];
        const std::span<const char* const> passedOver = options.mode->passesOver;
        if (std::none_of(
                passedOver.begin(), passedOver.end(), [&](const char* suffix) { return endsWith(name, suffix); }))
            names.push_back(name);
    }
    const std::vector<std::string> refusals = refusedAsSameOutput(names, options);
    int status = 0;
    runInOrder(
        names.size(), options.jobs, [&](std::size_t i) { return renderFile(names[i], refusals[i], options); },
        [&](std::size_t i) { say("Rendering %s... ", names[i].c_str()); },
        [&](const Outcome& outcome) { report(outcome, status); });
    return status;
}
