// kro-pack: a folder that kro -a wrote, put back together as a game.
#include "app/pack/pack_program.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <sched.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/front/messages.h"
#include "app/front/whole_file.h"
#include "common/dump_file.h"
#include "common/file_switch.h"
#include "common/folder_lock.h"
#include "common/game_file.h"
#include "common/paths.h"
#include "common/report.h"
#include "common/resource_names.h"
#include "gamefiles/directory.h"
#include "gamefiles/discovery.h"
#include "gamefiles/pack.h"
#include "logic/logic_assembler.h"
#include "logic/logic_listing.h"
#include "text/text_cipher.h"
#include "text/word_list.h"

namespace {

constexpr std::size_t LARGEST_SIDE_FILE = 1 << 24;  // OBJECT.NEW, WORDS.TXT

const char* const USAGE = "Usage: kro-pack [-2 | -3] [-s SIG] [-o OUT] [--drop] [DIR]\n"
                          "Packs the folder DIR (. when not given), as kro -a wrote it (LOGIC/, PICTURE/,\n"
                          "VIEW/, SOUND/, OBJECT.NEW, WORDS.TXT), into a game in OUT (DIR when not given).\n"
                          "  -s SIG   the game's signature, 1 to 5 letters or digits: SIGDIR, SIGVOL.0, ...\n"
                          "           (without it, that of the game in OUT, else in DIR)\n"
                          "  -2       a version-2 game: LOGDIR, PICDIR, VIEWDIR, SNDDIR, VOL.0, ...\n"
                          "  -3       a version-3 game: SIGDIR, SIGVOL.0, ... (without -2, -3 or -s:\n"
                          "           the version of the game in OUT; 3 when OUT holds none)\n"
                          "  -o OUT   the folder to write the game in (it must exist)\n"
                          "  --drop   let resources go that the game holds and DIR lacks (and keep the\n"
                          "           game's OBJECT and WORDS.TOK where DIR lacks OBJECT.NEW or WORDS.TXT)\n"
                          "  -h, --help  this usage;  --version  the version\n"
                          "Status: 0 the game written; 1 nothing changed, for the reason given; 2 a wrong\n"
                          "command line; 3 the game written, but standard output failed.\n";

struct Options {
    bool v2 = false;
    bool v3 = false;  // -3: version 3 whatever the game in OUT
    bool drop = false;
    std::string sig;
    std::string out;
    std::string dir = ".";
};

// A problem of an input, found before anything is written.
struct Problem {
    int step = 0;  // the step whose line ends in Error.: a type, then OBJECT, WORDS, the volumes
    std::string text;
};

constexpr std::size_t MOST_RECORD_THREADS = 16;
constexpr int OBJECT_STEP = 4;
constexpr int PACK_WRITTEN_UNREPORTED = 3;  // the game written, standard output failed
constexpr int WORDS_STEP = 5;

struct Input {
    int type = 0;
    int number = 0;
    std::string name;  // TYPE/TYPE.N
};

// A resource's listing in its type's folder, TYPE/TYPE.N.txt.
struct Listing {
    int type = 0;
    int number = 0;
    std::string name;
};

// What a game already in a folder holds: the resources its directory
// names, and its side files.
struct Held {
    std::array<std::vector<bool>, 4> numbers;
    long count = 0;
    bool object = false;
    bool words = false;
};

int usageError(const std::string& wrong)
{
    std::fputs((errorLine(wrong) + USAGE).c_str(), stderr);
    std::fflush(stderr);
    return 2;
}

bool validSig(std::string_view sig)
{
    if (sig.empty() || sig.size() > 5 || sig.find("DIR") != std::string_view::npos)
        return false;
    return std::all_of(sig.begin(), sig.end(),
        [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// Returns -1 when the command line is right, else the status to end with.
int readOptions(int argc, char** argv, Options& options)
{
    bool dirGiven = false;
    bool sigGiven = false;
    bool optionsEnd = false;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (!optionsEnd && (arg == "-h" || arg == "--help")) {
            say("%s", USAGE);
            return 0;
        }
        if (!optionsEnd && arg == "--version") {
            say("kro-pack %s\n", KRO_VERSION);
            return 0;
        }
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && arg == "-2") {
            options.v2 = true;
        } else if (!optionsEnd && arg == "-3") {
            options.v3 = true;
        } else if (!optionsEnd && arg == "--drop") {
            options.drop = true;
        } else if (!optionsEnd && (arg == "-s" || arg == "-o")) {
            if (i + 1 >= argc)
                return usageError(arg == "-s" ? "-s needs a signature" : "-o needs a folder");
            const std::string value = argv[++i];
            if (arg == "-o") {
                // An empty name is a variable left unset, never the folder
                // read: packing over the source would be its mistake.
                if (value.empty())
                    return usageError("-o needs a folder, not an empty name");
                options.out = value;
            } else {
                if (!validSig(value))
                    return usageError("-s takes 1 to 5 letters or digits, without DIR, not " + value);
                options.sig = value;
                sigGiven = true;
            }
        } else if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + arg);
        } else if (dirGiven) {
            return usageError("one folder to read, not two: " + options.dir + " and " + arg);
        } else {
            if (arg.empty())
                return usageError("the folder to read has an empty name");
            options.dir = arg;
            dirGiven = true;
        }
    }
    if (options.v2 && sigGiven)
        return usageError("-2 and -s: a version-2 game has no signature");
    if (options.v2 && options.v3)
        return usageError("-2 and -3: one version or the other");
    if (options.out.empty())
        options.out = options.dir;
    return -1;
}

bool isFolder(const std::string& path, int& error)
{
    struct stat facts = {};
    if (::stat(path.c_str(), &facts) != 0) {
        error = errno;
        return false;
    }
    error = S_ISDIR(facts.st_mode) ? 0 : ENOTDIR;
    return error == 0;
}

bool fileExists(const std::string& path)
{
    struct stat facts = {};
    return ::stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

// The resources of one type, in number order; a missing type folder holds
// none.
void readType(const Options& options, int type, std::vector<Input>& inputs, std::vector<Listing>& listings,
    std::vector<Problem>& problems)
{
    const char* name = RESOURCE_TYPES[static_cast<std::size_t>(type)];
    const std::string folder = pathIn(options.dir, name);
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    if (error == std::errc::no_such_file_or_directory)
        return;
    const std::size_t first = inputs.size();
    std::vector<std::string> badNames;
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string file = entry->path().filename().string();
        const int number = resourceNumber(file, name);
        if (number < 0) {
            if (misnumberedResource(file, name))
                badNames.push_back(file);
            constexpr std::string_view LISTING = ".txt";
            if (file.size() > LISTING.size() && file.ends_with(LISTING)) {
                const int listed = resourceNumber(std::string_view(file).substr(0, file.size() - 4), name);
                if (listed >= 0)
                    listings.push_back({type, listed, std::string(name) + "/" + file});
            }
            continue;
        }
        inputs.push_back({type, number, std::string(name) + "/" + file});
    }
    if (error) {
        problems.push_back({type, std::string(name) + ": cannot be read: " + error.message()});
        inputs.resize(first);
        return;
    }
    std::sort(badNames.begin(), badNames.end());
    for (const std::string& bad : badNames)
        problems.push_back(
            {type, std::string(name) + "/" + bad + ": not a resource number: 0 to 255 without leading zeros"});
    std::sort(inputs.begin() + static_cast<std::ptrdiff_t>(first), inputs.end(),
        [](const Input& a, const Input& b) { return a.number < b.number; });
}

// Reads one resource file whole into bytes; false with the problem.
bool readResource(const Options& options, const Input& input, InputBytes& bytes, std::string& problem)
{
    std::string why;
    const std::string path = pathIn(options.dir, input.name);
    const ReadResult read = readWhole(path, LARGEST_RESOURCE, bytes, why);
    if (read == ReadResult::TOO_LARGE) {
        struct stat facts = {};
        ::stat(path.c_str(), &facts);
        problem =
            input.name + ": too long for a volume record: " + std::to_string(facts.st_size) + " bytes, at most 65535";
    } else if (read == ReadResult::FAILED) {
        problem = input.name + ": cannot be read: " + why;
    }
    return read == ReadResult::WHOLE;
}

// The processors this process may run on (a pinning, a container's
// share), not all that the machine has.
unsigned usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs work on this thread and on more, up to most in all, but no more
// than there are jobs for them; each takes jobs until none is left.
void onThreads(std::size_t jobs, std::size_t most, const std::function<void()>& work)
{
    std::vector<std::thread> threads;
    try {
        for (std::size_t t = 1; t < most && t < jobs; t++)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than cores: those started and this one do it all.
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
}

// The resources read and their records made on every core, in the bytes
// one core gives: each thread takes the next resource and keeps its own
// encoder and its own buffer for the resource's bytes (the heap is one for
// all threads, and each block taken from it waits for the others).
// failures[i] is resource i's problem, if any.
void makeRecords(const Options& options, std::vector<Input>& inputs, std::vector<PackRecord>& records,
    std::vector<std::string>& failures)
{
    records.assign(inputs.size(), {});
    failures.assign(inputs.size(), {});
    std::atomic<std::size_t> next = 0;
    auto work = [&] {
        std::unique_ptr<LzwEncoder> encoder;
        InputBytes bytes;
        for (std::size_t i = next++; i < inputs.size(); i = next++) {
            const Input& input = inputs[i];
            PackRecord& record = records[i];
            record.type = input.type;
            record.number = input.number;
            // Memory that runs out is that resource's problem: the run
            // ends with nothing changed.
            try {
                if (!readResource(options, input, bytes, failures[i]))
                    continue;
                if (options.v2) {
                    makeV2Record(input.type, bytes, record);
                } else {
                    if (!encoder)
                        encoder = std::make_unique<LzwEncoder>();
                    std::string why;
                    if (!makeRecord(*encoder, input.type, bytes, record, why))
                        failures[i] = input.name + ": " + why;
                }
            } catch (const std::bad_alloc&) {
                failures[i] = input.name + ": out of memory";
            }
        }
    };
    // Twice the usable cores: a thread that waits for a file's pages leaves
    // its core to another (on 2 cores 0.73 of the time with one thread a
    // core, measured). At most 16: on 15 cores more threads gained nothing
    // measured, and each holds an encoder of 1 MiB.
    onThreads(inputs.size(), std::min<std::size_t>(2 * usableCores(), MOST_RECORD_THREADS), work);
}

// One output of the run, written and staged before any is placed.
struct Output {
    std::string name;
    const std::vector<std::uint8_t>* bytes;
    std::unique_ptr<DumpFile> file = std::make_unique<DumpFile>();
};

// The volume files of the signature's pattern in OUT numbered past the
// last one written.
std::vector<std::string> staleVolumes(const std::string& out, const std::string& prefix, std::size_t written)
{
    std::vector<std::string> stale;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(out, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const int number = decimalNumber(std::string_view(name).substr(prefix.size()), 9);
        std::error_code typeError;
        if (number >= 0 && static_cast<std::size_t>(number) >= written && entry->is_regular_file(typeError))
            stale.push_back(name);
    }
    return stale;
}

// The files of the game of the other version in OUT, which this run
// replaces: a version-3 game's directory file and volumes when a
// version-2 game is written, the version-2 directory files and volumes
// when a version-3 game is.
struct OtherVersion {
    std::string sig;  // of a version-3 game
    std::vector<std::string> files;
};

OtherVersion otherVersionIn(const Options& options, const FoundGame& inOut, bool outHasGame)
{
    OtherVersion other;
    std::vector<std::string> directories;
    std::string volumes;
    if (options.v2) {
        // The version-3 game that discovery finds in OUT, when its
        // directory file is there.
        if (!outHasGame || inOut.v2 || inOut.sig.empty() || !fileExists(pathIn(options.out, inOut.sig + "DIR")))
            return other;
        other.sig = inOut.sig;
        directories.push_back(inOut.sig + "DIR");
        volumes = inOut.sig + "VOL.";
    } else {
        for (const char* name : V2_DIRECTORY_NAMES)
            if (fileExists(pathIn(options.out, name)) && options.sig + "DIR" != name)
                directories.emplace_back(name);
        if (directories.empty())
            return other;
        volumes = "VOL.";
    }
    other.files = directories;
    std::vector<std::string> stale = staleVolumes(options.out, volumes, 0);
    std::sort(stale.begin(), stale.end(),
        [&](const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; });
    other.files.insert(other.files.end(), stale.begin(), stale.end());
    return other;
}

// Writes every output whole beside its place, then switches them all in
// as one, the directory files last, with the stale volumes removed just
// before them. Returns false with the reason printed: nothing in OUT has
// changed then.
bool writeOutputs(const Options& options, std::vector<Output>& outputs, const std::vector<std::string>& stale)
{
    auto failed = [&](const Output& output) {
        printError("cannot write " + pathIn(options.out, output.name) + ": " + systemReason(output.file->error));
        return false;
    };
    // Written and flushed side by side, a thread each whatever the cores:
    // a flush waits for the disk, and the flushes of several files wait
    // together.
    std::vector<char> staged(outputs.size(), 0);
    std::atomic<std::size_t> next = 0;
    onThreads(outputs.size(), outputs.size(), [&] {
        for (std::size_t i = next++; i < outputs.size(); i = next++) {
            Output& output = outputs[i];
            const std::string path = pathIn(options.out, output.name);
            if (nameIsFolder(path)) {
                output.file->error = EISDIR;
                continue;
            }
            if (!openDumpFile(*output.file, path))
                continue;
            writeDump(*output.file, output.bytes->data(), output.bytes->size());
            staged[i] = stageDumpFile(*output.file) ? 1 : 0;
        }
    });
    std::vector<DumpFile*> files;
    for (std::size_t i = 0; i < outputs.size(); i++) {
        if (staged[i] == 0)
            return failed(outputs[i]);
        files.push_back(outputs[i].file.get());
    }
    std::string why;
    if (!switchFiles(options.out, files, stale, why)) {
        printError(why);
        return false;
    }
    return true;
}

// The entries of a directory file that name a resource, numbers from 0.
void heldEntries(const std::string& path, int type, bool combined, Held& held)
{
    GameFile dir;
    if (!openGameFile(dir, path))
        return;
    const long length = combined ? directoryLength(dir, static_cast<AgiFileType>(type)) : getLength(dir);
    std::vector<bool>& numbers = held.numbers[static_cast<std::size_t>(type)];
    for (long number = 0; 3 * (number + 1) <= length; number++) {
        const DirEntry entry = combined ? readEntry(dir, static_cast<AgiFileType>(type), static_cast<int>(number))
                                        : readV2Entry(dir, static_cast<int>(number));
        if (isEmptyEntry(entry))
            continue;
        if (numbers.size() <= static_cast<std::size_t>(number))
            numbers.resize(static_cast<std::size_t>(number) + 1, false);
        if (!numbers[static_cast<std::size_t>(number)])
            held.count++;
        numbers[static_cast<std::size_t>(number)] = true;
    }
}

// What the game of signature sig in folder holds, or with v2 the version-2
// game there.
void heldByGame(const std::string& folder, const std::string& sig, bool v2, Held& held)
{
    for (int type = LOGIC; type <= SOUND; type++) {
        if (v2)
            heldEntries(pathIn(folder, V2_DIRECTORY_NAMES[type]), type, false, held);
        else
            heldEntries(pathIn(folder, sig + "DIR"), type, true, held);
    }
    held.object = held.object || fileExists(pathIn(folder, "OBJECT"));
    held.words = held.words || fileExists(pathIn(folder, "WORDS.TOK"));
}

// Each resource that a game held lacks in DIR, each side file it has that
// DIR has not in its listed form: a problem, unless --drop lets them go.
void missingInputs(const Options& options, const Held& held, const std::string& where, const std::vector<Input>& inputs,
    bool hasObject, bool hasWords, std::vector<Problem>& problems)
{
    if (options.drop)
        return;
    std::array<std::vector<bool>, 4> there;
    for (const Input& input : inputs) {
        std::vector<bool>& numbers = there[static_cast<std::size_t>(input.type)];
        if (numbers.size() <= static_cast<std::size_t>(input.number))
            numbers.resize(static_cast<std::size_t>(input.number) + 1, false);
        numbers[static_cast<std::size_t>(input.number)] = true;
    }
    // A folder that kro -a never ran in, or where only kro -o or kro -w
    // did: one line, not one a resource.
    const bool noResources = inputs.empty() && held.count > 0;
    if (noResources)
        problems.push_back({LOGIC,
            "nothing to pack in " + options.dir + ": no resource files, but the game in " + where + " has " +
                std::to_string(held.count) + " resources: kro -a there writes them (--drop packs without them)"});
    if (noResources && !hasObject && !hasWords)
        return;
    for (int type = LOGIC; type <= SOUND && !noResources; type++) {
        const std::vector<bool>& numbers = held.numbers[static_cast<std::size_t>(type)];
        const std::vector<bool>& have = there[static_cast<std::size_t>(type)];
        for (std::size_t number = 0; number < numbers.size(); number++) {
            if (!numbers[number] || (number < have.size() && have[number]))
                continue;
            const std::string name = resourceFileName(type, static_cast<int>(number));
            std::string text = RESOURCE_TYPES[static_cast<std::size_t>(type)];
            text += "/" + name;
            text += ": not there, but the game in " + where;
            text += " has " + name;
            text += " (kro -a writes it; --drop packs without it)";
            problems.push_back({type, std::move(text)});
        }
    }
    if (held.object && !hasObject)
        problems.push_back({OBJECT_STEP,
            "OBJECT.NEW: not there, but the game in " + where +
                " has OBJECT (kro -o writes it; --drop keeps the game's OBJECT)"});
    if (held.words && !hasWords)
        problems.push_back({WORDS_STEP,
            "WORDS.TXT: not there, but the game in " + where +
                " has WORDS.TOK (kro -w writes it; --drop keeps the game's WORDS.TOK)"});
}

bool newerThan(const struct stat& a, const struct stat& b)
{
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// A listing newer than its resource, or one without a resource, means an
// assembly that failed or was forgotten. A logic listing that is what the
// logic lists as (kro-render -l just wrote it) is no such sign.
std::vector<std::string> listingWarnings(const Options& options, const std::vector<Listing>& listings)
{
    std::vector<Listing> sorted = listings;
    std::sort(sorted.begin(), sorted.end(),
        [](const Listing& a, const Listing& b) { return a.type != b.type ? a.type < b.type : a.number < b.number; });
    std::vector<std::string> warnings;
    for (const Listing& listing : sorted) {
        const std::string type = RESOURCE_TYPES[static_cast<std::size_t>(listing.type)];
        const std::string resource = type + "/" + resourceFileName(listing.type, listing.number);
        struct stat listed = {};
        struct stat made = {};
        if (::stat(pathIn(options.dir, listing.name).c_str(), &listed) != 0)
            continue;
        if (::stat(pathIn(options.dir, resource).c_str(), &made) != 0) {
            warnings.push_back(listing.name + " has no " + resource +
                " beside it: assemble it with kro-render -c, or it is not in the game");
            continue;
        }
        if (!newerThan(listed, made))
            continue;
        if (listing.type == LOGIC) {
            InputBytes text;
            InputBytes logic;
            std::string why;
            if (readWhole(pathIn(options.dir, listing.name), LARGEST_SIDE_FILE, text, why) == ReadResult::WHOLE &&
                readWhole(pathIn(options.dir, resource), LARGEST_RESOURCE, logic, why) == ReadResult::WHOLE) {
                const LogicListing again = listLogic(logic, resourceFileName(listing.type, listing.number), TEXT_KEY);
                if (again.text.size() == text.size() && std::equal(text.begin(), text.end(), again.text.begin()))
                    continue;
                // Changed only where the logic does not (a comment, the
                // layout): it assembles to the logic as it stands.
                const AssembledLogic assembled =
                    assembleLogic(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), TEXT_KEY);
                if (assembled.ok && assembled.bytes.size() == logic.size() &&
                    std::equal(logic.begin(), logic.end(), assembled.bytes.begin()))
                    continue;
            }
        }
        warnings.push_back(listing.name + " is newer than " + resource +
            ": assemble it with kro-render -c, or its changes are not in the game");
    }
    return warnings;
}

}  // namespace

int packMain(int argc, char** argv)
{
    Options options;
    if (const int status = readOptions(argc, argv, options); status >= 0)
        return status;

    int error = 0;
    if (!isFolder(options.dir, error)) {
        printError("cannot read " + options.dir + ": " + systemReason(error));
        return 1;
    }
    if (!isFolder(options.out, error)) {
        if (error == ENOENT)
            printError(missingOutputFolder(options.out));
        else
            printError("cannot write into " + options.out + ": " + systemReason(error));
        return 1;
    }

    // No other kro or kro-pack reads or writes either folder meanwhile, and
    // a switch that a stopped run left in one is finished first.
    const bool oneFolder = sameFolder(options.dir, options.out);
    FolderLock firstLock;
    FolderLock secondLock;
    const bool outFirst = oneFolder || locksBefore(options.out, options.dir);
    lockFolder(firstLock, outFirst ? options.out : options.dir, true);
    if (!oneFolder)
        lockFolder(secondLock, outFirst ? options.dir : options.out, true);
    for (const std::string& folder : {options.out, options.dir}) {
        std::string why;
        const FolderLock& lock = (folder == options.out) == outFirst ? firstLock : secondLock;
        const LeftSwitch left = finishLeftSwitch(folder, lock.held, why);
        if (left != LeftSwitch::NONE)
            printError(leftSwitchLine(left, folder, why));
        if (left == LeftSwitch::STUCK)
            return 1;
        if (oneFolder)
            break;
    }
    // What runs that ended without cleaning up left where this one reads:
    // the outputs' folder is cleaned when the first output is opened.
    removeLeftoverTemporaries(options.dir);
    for (const char* type : RESOURCE_TYPES)
        removeLeftoverTemporaries(pathIn(options.dir, type));

    // The game in OUT keeps its version unless -2 or -3 says otherwise;
    // an OUT without a game gets version 3.
    FoundGame inOut;
    const bool outHasGame = findGameIn(options.out.c_str(), inOut);
    FoundGame inDir = inOut;
    const bool dirHasGame = oneFolder ? outHasGame : findGameIn(options.dir.c_str(), inDir);
    if (!options.v2 && !options.v3 && options.sig.empty() && outHasGame && inOut.v2)
        options.v2 = true;
    if (!options.v2 && options.sig.empty()) {
        for (const FoundGame* found : {outHasGame ? &inOut : nullptr, dirHasGame ? &inDir : nullptr}) {
            if (found != nullptr && !found->v2 && !found->sig.empty() && validSig(found->sig)) {
                options.sig = found->sig;
                break;
            }
        }
        if (options.sig.empty()) {
            printError("no game signature: name one with -s SIG");
            return 1;
        }
    }
    // The other version's game in OUT goes with the rest of the run's
    // changes: a folder never holds a game of both versions.
    const OtherVersion other = otherVersionIn(options, inOut, outHasGame);

    // Every input read and checked before anything is written.
    std::vector<Problem> problems;
    std::vector<Input> inputs;
    std::vector<Listing> listings;
    for (int type = LOGIC; type <= SOUND; type++)
        readType(options, type, inputs, listings, problems);
    const std::string objectPath = pathIn(options.dir, "OBJECT.NEW");
    const bool hasObject = fileExists(objectPath);
    const std::string wordsPath = pathIn(options.dir, "WORDS.TXT");
    const bool hasWords = fileExists(wordsPath);

    // Nothing that the game to be replaced holds, or the game that DIR was
    // taken from, is lost unless --drop says so.
    {
        Held replaced;
        heldByGame(options.out, options.sig, options.v2, replaced);
        if (!other.files.empty())
            heldByGame(options.out, other.sig, !options.v2, replaced);
        const std::size_t before = problems.size();
        missingInputs(options, replaced, options.out, inputs, hasObject, hasWords, problems);
        if (!oneFolder && problems.size() == before) {
            Held source;
            if (dirHasGame && !inDir.v2 && !inDir.sig.empty())
                heldByGame(options.dir, inDir.sig, false, source);
            heldByGame(options.dir, "", true, source);
            missingInputs(options, source, options.dir, inputs, hasObject, hasWords, problems);
        }
    }
    std::vector<PackRecord> records;
    std::vector<std::string> failures;
    makeRecords(options, inputs, records, failures);
    for (std::size_t i = 0; i < inputs.size(); i++)
        if (!failures[i].empty())
            problems.push_back({inputs[i].type, failures[i]});
    std::stable_sort(
        problems.begin(), problems.end(), [](const Problem& a, const Problem& b) { return a.step < b.step; });

    std::vector<std::vector<std::uint8_t>> volumes;
    const std::size_t placed = problems.empty() ? placeRecords(records, options.v2, volumes) : records.size();
    if (placed < records.size())
        problems.push_back({records[placed].type, "the game does not fit 16 volumes of 1 MiB"});

    InputBytes objectBytes;
    std::vector<std::uint8_t> object;
    if (hasObject) {
        std::string why;
        if (readWhole(objectPath, LARGEST_SIDE_FILE, objectBytes, why) != ReadResult::WHOLE) {
            problems.push_back({OBJECT_STEP, "OBJECT.NEW: cannot be read: " + why});
        } else {
            object.assign(objectBytes.begin(), objectBytes.end());
            cipherBytes(object, TEXT_KEY);
        }
    }
    std::vector<std::uint8_t> tok;
    std::vector<WordsNote> wordWarnings;
    if (hasWords) {
        InputBytes text;
        std::string why;
        WordLists lists;
        std::vector<WordsNote> wordProblems;
        if (readWhole(wordsPath, LARGEST_SIDE_FILE, text, why) != ReadResult::WHOLE) {
            problems.push_back({WORDS_STEP, "WORDS.TXT: cannot be read: " + why});
        } else if (!readWordsListing(text, lists, wordProblems, wordWarnings)) {
            for (const WordsNote& note : wordProblems)
                problems.push_back({WORDS_STEP, "WORDS.TXT:" + std::to_string(note.line) + ": " + note.text});
        } else if (!writeWordsTok(lists, tok)) {
            problems.push_back({WORDS_STEP, "WORDS.TXT holds too many words for 16-bit offsets"});
        }
    }

    // The steps' lines, up to the first that found a problem.
    const int failedStep = problems.empty() ? -1 : problems.front().step;
    for (int type = LOGIC; type <= SOUND; type++) {
        say("Packing %s files... ", RESOURCE_TYPES[static_cast<std::size_t>(type)]);
        if (type == failedStep)
            break;
        const auto count =
            std::count_if(inputs.begin(), inputs.end(), [&](const Input& input) { return input.type == type; });
        say("%lld resource%s.\n", static_cast<long long>(count), count == 1 ? "" : "s");
    }
    if (failedStep < 0 || failedStep >= OBJECT_STEP) {
        // A side file that is missing while the game has it is its step's
        // problem, and the step's line says so.
        if (hasObject || failedStep == OBJECT_STEP) {
            say("Enciphering OBJECT.NEW as OBJECT... ");
            if (failedStep != OBJECT_STEP)
                say("Done.\n");
        }
        if ((hasWords || failedStep == WORDS_STEP) && failedStep != OBJECT_STEP) {
            say("Converting WORDS.TXT to WORDS.TOK... ");
            if (failedStep != WORDS_STEP)
                say("Done.\n");
        }
    }
    if (failedStep >= 0) {
        say("Error.\n");
        for (const Problem& problem : problems)
            printError(problem.text);
        return 1;
    }
    for (const WordsNote& note : wordWarnings)
        printError("WORDS.TXT:" + std::to_string(note.line) + ": " + note.text);
    for (const std::string& warning : listingWarnings(options, listings))
        printError(warning);
    if (!hasObject && !fileExists(pathIn(options.out, "OBJECT")))
        printError("no OBJECT.NEW: the game has no OBJECT, and interpreters will not find it");
    if (!hasWords && !fileExists(pathIn(options.out, "WORDS.TOK")))
        printError("no WORDS.TXT: the game has no WORDS.TOK, and interpreters will not find it");

    // The outputs: the volumes, OBJECT, WORDS.TOK, the directory files last.
    const std::string volumePrefix = options.v2 ? "VOL." : options.sig + "VOL.";
    std::vector<std::vector<std::uint8_t>> directories;
    std::vector<Output> outputs;
    unsigned long long total = 0;
    for (std::size_t n = 0; n < volumes.size(); n++) {
        outputs.push_back({volumePrefix + std::to_string(n), &volumes[n]});
        total += volumes[n].size();
    }
    if (hasObject)
        outputs.push_back({"OBJECT", &object});
    if (hasWords)
        outputs.push_back({"WORDS.TOK", &tok});
    std::string directoryNames;
    if (options.v2) {
        for (int type = LOGIC; type <= SOUND; type++)
            directories.push_back(typeDirectory(records, type));
        for (const char* name : V2_DIRECTORY_NAMES)
            directoryNames += directoryNames.empty() ? name : std::string(", ") + name;
    } else {
        directories.push_back(combinedDirectory(records));
        directoryNames = options.sig + "DIR";
    }
    for (std::size_t d = 0; d < directories.size(); d++) {
        outputs.push_back({options.v2 ? V2_DIRECTORY_NAMES[d] : options.sig + "DIR", &directories[d]});
        total += directories[d].size();
    }
    // A version-2 game's four directories go in after the volumes; the
    // last of them is the one placed after the stale volumes are gone.
    std::vector<std::string> removals = staleVolumes(options.out, volumePrefix, volumes.size());
    removals.insert(removals.end(), other.files.begin(), other.files.end());
    if (!writeOutputs(options, outputs, removals))
        return 1;
    // An interpreter deciphers OBJECT and version-2 messages with the key
    // of its games, which kro's built-in key is not.
    const bool messagesCiphered =
        std::any_of(records.begin(), records.end(), [](const PackRecord& record) { return record.textCiphered; });
    if (textKeyIsBuiltIn() && (messagesCiphered || (hasObject && !object.empty()))) {
        const std::string what = messagesCiphered && hasObject && !object.empty() ? "OBJECT and the logics' messages"
            : messagesCiphered                                                    ? "the logics' messages"
                                                                                  : "OBJECT";
        printError(what +
            " enciphered with kro's built-in text key, which no interpreter uses: set KRO_TEXT_KEY to "
            "the key of the game's interpreter (\"Avis Durgan\" for Sierra's) for it to read them");
    }
    if (!other.files.empty()) {
        std::string names;
        for (const std::string& name : other.files)
            names += (names.empty() ? "" : ", ") + name;
        printError("removed the version-" + std::string(options.v2 ? "3" : "2") + " game files " + names + " from " +
            options.out + ": the game there is version " + (options.v2 ? "2" : "3") + " now");
    }
    // The game is switched: from here on no status may say that nothing
    // changed.
    try {
        say("Wrote %s and %zu volume%s (%s bytes in all).\n", directoryNames.c_str(), volumes.size(),
            volumes.size() == 1 ? "" : "s", groupedNumber(total).c_str());
    } catch (const FatalExit&) {
        printError("the game in " + options.out + " was written, but this report of it could not be");
        return PACK_WRITTEN_UNREPORTED;
    }
    return 0;
}
