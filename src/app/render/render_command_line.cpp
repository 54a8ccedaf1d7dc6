// The kro-render command line: its modes, its options, and the files run
// through the mode's converter in order.
#include "app/render/render_command_line.h"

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
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "app/front/messages.h"
#include "app/front/runner.h"
#include "app/render/render_converters.h"
#include "app/render/render_gallery.h"
#include "common/dump_file.h"
#include "common/paths.h"
#include "common/report.h"
#include "common/resource_names.h"

namespace {

constexpr long MOST_JOBS = 1024;

// The files that kro-render writes (images, listings, MIDI and WAV files, a
// gallery's pages and manifest), caught by the same wildcard as the inputs
// after an earlier run.
constexpr std::array<const char*, 6> EARLIER_OUTPUTS = {".png", ".txt", ".mid", ".wav", ".html", ".json"};

// The modes, in the order of the usage. A mode is one row: its letter,
// whether it takes -n, the resource type it reads (an index into
// RESOURCE_TYPES, -1 for none), its usage line, the suffix of its first output (named
// when two inputs would write it), the inputs it passes over, the one
// suffix its inputs must have (taken off for the outputs' names), and the
// converter that writes its outputs (none for -g, whose inputs are
// folders that the gallery takes one by one).
struct RenderMode {
    char letter;
    bool scales;
    int type;
    const char* usage;
    const char* firstOutput;
    std::span<const char* const> passesOver;
    std::span<const char* const> inputSuffixes;
    void (*convert)(const Job& job, Outcome& outcome);
};

// What -c takes: a listing, a drawing (a picture's visual screen as
// kro-render draws it, or any image) or a tune (a MIDI file), the suffix off
// for the output's name.
constexpr std::array<const char*, 4> ASSEMBLED_INPUTS = {".txt", ".vis.png", ".png", ".mid"};

constexpr int PICTURE_TYPE = resourceTypeIndex("PICTURE");
constexpr int VIEW_TYPE = resourceTypeIndex("VIEW");
constexpr int SOUND_TYPE = resourceTypeIndex("SOUND");

const RenderMode MODES[] = {
    {'p', true, PICTURE_TYPE, "kro-render -p [-n] FILE...    pictures: FILE.vis.png and FILE.pri.png", ".vis.png",
        EARLIER_OUTPUTS, {}, renderPictureFile},
    {'v', true, VIEW_TYPE, "kro-render -v [-n] FILE...    views: FILE.cels.png", ".cels.png", EARLIER_OUTPUTS, {},
        renderViewFile},
    {'l', false, -1, "kro-render -l FILE...         FILE.txt: logic, PICTURE.N, VIEW.N, SOUND.N", ".txt",
        EARLIER_OUTPUTS, {}, listFile},
    {'s', false, SOUND_TYPE, "kro-render -s FILE...         sounds: FILE.mid", ".mid", EARLIER_OUTPUTS, {},
        convertSoundFile},
    {'a', false, SOUND_TYPE, "kro-render -a FILE...         sounds: FILE.wav", ".wav", EARLIER_OUTPUTS, {},
        renderWavFile},
    {'c', false, -1, "kro-render -c FILE...         FILE.txt, .png or .mid made into FILE", "", {}, ASSEMBLED_INPUTS,
        assembleListingFile},
    {'g', false, -1, "kro-render -g DIR...          gallery: DIR/index.html, DIR/manifest.json", "", {}, {}, nullptr},
};

// A line on standard error when the input is named as a resource of
// another type than the mode reads (kro-render -p VIEW/VIEW.0): the file
// is still read as the mode's type, since a file may be misnamed.
std::string typeWarning(const std::string& name, const RenderMode& mode)
{
    const int named = resourceTypeOf(baseName(name));
    if (mode.type < 0 || named < 0 || named == mode.type)
        return "";
    return errorLine(name + ": named as a " + RESOURCE_TYPES[static_cast<std::size_t>(named)] +
        " resource, read as a " + RESOURCE_TYPES[static_cast<std::size_t>(mode.type)]);
}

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
std::string_view suffixTaken(const std::string& name, const RenderMode& mode)
{
    const std::string_view base = baseName(name);
    for (std::string_view suffix : mode.inputSuffixes)
        if (base.size() > suffix.size() && base.substr(base.size() - suffix.size()) == suffix)
            return suffix;
    return {};
}

bool takes(const std::string& name, const RenderMode& mode) { return !suffixTaken(name, mode).empty(); }

// The outputs are named after the input (without the mode's input suffix),
// beside it or in the folder.
std::string outputStem(const std::string& name, const Options& options)
{
    std::string stem = options.outputFolder.empty() ? name : options.outputFolder + "/" + std::string(baseName(name));
    stem.resize(stem.size() - suffixTaken(name, *options.mode).size());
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
            refusals[i] = names[i] + ": not rendered, since its output " + stem + options.mode->firstOutput +
                " is also that of " + names[earlier->second];
    }
    return refusals;
}

// Converts one file and writes its outputs; never throws.
Outcome renderFile(const std::string& name, const std::string& refusal, const Options& options)
{
    Outcome outcome;
    if (!options.mode->inputSuffixes.empty() && !takes(name, *options.mode)) {
        failWith(outcome, name + ": a listing's name ends in .txt, a drawing's in .png, a tune's in .mid");
        return outcome;
    }
    if (!refusal.empty()) {
        failWith(outcome, refusal);
        return outcome;
    }
    try {
        thread_local InputBytes bytes;
        if (readInput(name, name, bytes, outcome)) {
            options.mode->convert({name, outputStem(name, options), bytes, options.wide}, outcome);
            outcome.error = typeWarning(name, *options.mode) + outcome.error;
        }
    } catch (const std::bad_alloc&) {
        // This file's sheet or image did not fit in memory; the next may.
        failWith(outcome, name + ": out of memory");
    }
    return outcome;
}

// A wrong command line: what is wrong, then the usage, on standard error.
int usageError(const std::string& wrong)
{
    std::fputs((errorLine(wrong) + usage()).c_str(), stderr);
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
        return usageError("no mode: one of -p, -v, -l, -s, -a, -c, -g is needed");
    if (first >= argc)
        return usageError("no file given");
    if (nativeScale && !options.mode->scales)
        return usageError(std::string("-n is for -p and -v, not -") + options.mode->letter);
    options.wide = !nativeScale;
    if (!options.outputFolder.empty() && !nameIsFolder(options.outputFolder)) {
        // A folder that is not there: the command line is right, the folder
        // is to be made first.
        struct stat facts { };
        if (::lstat(options.outputFolder.c_str(), &facts) != 0 && errno == ENOENT) {
            printError(missingOutputFolder(options.outputFolder));
            return 1;
        }
        return usageError(options.outputFolder + " is not a folder");
    }

    int status = 0;
    if (options.mode->convert == nullptr) {
        // -g: each folder whole, its renderings on the threads.
        if (!options.outputFolder.empty() && argc - first > 1)
            return usageError("-o takes exactly one folder with -g");
        for (int i = first; i < argc; i++) {
            // A name that ends in a dot (".", "..") is shown with its slash,
            // so that the dots that follow stay apart from it.
            const std::string_view typed = argv[i];
            say("Rendering %s%s... ", argv[i], !typed.empty() && typed.back() == '.' ? "/" : "");
            report(renderGallery(argv[i], options.outputFolder, options.jobs), status);
        }
        return status;
    }

    std::vector<std::string> names;
    for (int i = first; i < argc; i++) {
        std::string name = argv[i];
        const std::span<const char* const> passedOver = options.mode->passesOver;
        if (std::none_of(
                passedOver.begin(), passedOver.end(), [&](const char* suffix) { return endsWith(name, suffix); }))
            names.push_back(name);
    }
    const std::vector<std::string> refusals = refusedAsSameOutput(names, options);
    runInOrder(
        names.size(), options.jobs, [&](std::size_t i) { return renderFile(names[i], refusals[i], options); },
        [&](std::size_t i) { say("Rendering %s... ", names[i].c_str()); },
        [&](const Outcome& outcome) { report(outcome, status); });
    return status;
}
