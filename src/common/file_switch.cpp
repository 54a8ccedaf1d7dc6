// A set of files replaced as one: the second names that keep the old
// files, the journal, the renames, and the finishing or undoing of a
// switch that a stopped run left.
//
// The journal, SWITCH_JOURNAL in the folder switched, is text: a line
// "kro-switch 1", a line "pid N", one line a step, and a line "end":
//   put NAME STAGED BACKUP    STAGED (the new file) takes NAME's place;
//                             BACKUP is a second name of the file NAME had,
//                             "-" when it had none
//   remove NAME BACKUP        NAME goes; BACKUP is its second name
// Every name is one in the folder, without a slash or a blank; STAGED and
// BACKUP are hidden (a leading dot). The journal is written whole and
// flushed under a temporary name and renamed into place only once every
// STAGED file is on the disk, so a journal that is there is complete, and
// every step that it names can be finished: a STAGED file that is gone was
// renamed into its place. Undoing renames the journal to UNDO_JOURNAL
// first, so that a stop during the undoing is undone further, not finished.
#include "common/file_switch.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "common/dump_file_parts.h"
#include "common/paths.h"

namespace {

using namespace dump_parts;

constexpr std::size_t LARGEST_JOURNAL = 1 << 20;

struct Step {
    std::string name;    // the game file's name in the folder
    std::string staged;  // the new file's hidden name; empty for a removal
    std::string backup;  // the old file's second name; empty when it had none
};

bool present(const std::string& path)
{
    struct stat facts = {};
    return ::lstat(path.c_str(), &facts) == 0;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat one = {};
    struct stat two = {};
    return ::lstat(a.c_str(), &one) == 0 && ::lstat(b.c_str(), &two) == 0 && one.st_dev == two.st_dev &&
        one.st_ino == two.st_ino;
}

// The folder's entries on the disk: what a rename or a removal did in it
// survives a power loss only after this.
bool syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;  // a file system that has nothing to flush
    ::close(fd);
    return synced;
}

std::string reasonOf(int error) { return std::strerror(error != 0 ? error : EIO); }

// A name the journal may hold: one in the folder, and one the text form
// can carry.
bool journalName(std::string_view name, bool hidden)
{
    if (name.empty() || name.size() > 255 || name == "." || name == ".." || (hidden && name[0] != '.'))
        return false;
    for (char c : name)
        if (c == '/' || c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\0')
            return false;
    return true;
}

std::string journalText(const std::vector<Step>& steps)
{
    std::string text = "kro-switch 1\npid " + std::to_string(::getpid()) + "\n";
    for (const Step& step : steps) {
        const std::string backup = step.backup.empty() ? "-" : step.backup;
        if (step.staged.empty())
            text += "remove " + step.name + " " + backup + "\n";
        else
            text += "put " + step.name + " " + step.staged + " " + backup + "\n";
    }
    return text + "end\n";
}

// The steps of a journal; false when it is not one that this code wrote.
bool readJournal(const std::string& path, std::vector<Step>& steps, long long& writer, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot read " + path + ": " + reasonOf(errno);
        return false;
    }
    std::string text;
    std::vector<char> block(65536);
    while (text.size() <= LARGEST_JOURNAL) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = "cannot read " + path + ": " + reasonOf(errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        text.append(block.data(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    why = path + " is damaged";
    if (text.size() > LARGEST_JOURNAL)
        return false;
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return false;  // every line ends in LF, "end" too
        lines.push_back(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 3 || lines[0] != "kro-switch 1" || lines[1].substr(0, 4) != "pid " || lines.back() != "end")
        return false;
    writer = 0;
    for (char c : lines[1].substr(4)) {
        if (c < '0' || c > '9' || writer > 1LL << 31)
            return false;
        writer = writer * 10 + (c - '0');
    }
    steps.clear();
    for (std::size_t i = 2; i + 1 < lines.size(); i++) {
        std::vector<std::string_view> words;
        std::string_view line = lines[i];
        while (!line.empty()) {
            const std::size_t blank = line.find(' ');
            words.push_back(line.substr(0, blank));
            line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
        }
        Step step;
        const bool put = words.size() == 4 && words[0] == "put";
        if (!put && !(words.size() == 3 && words[0] == "remove"))
            return false;
        const std::string_view backup = words.back();
        if (!journalName(words[1], false) || (put && !journalName(words[2], true)) ||
            (backup != "-" && !journalName(backup, true)) || (!put && backup == "-"))
            return false;
        step.name = words[1];
        step.staged = put ? std::string(words[2]) : std::string();
        step.backup = backup == "-" ? std::string() : std::string(backup);
        steps.push_back(std::move(step));
    }
    why.clear();
    return true;
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT held while the switch runs, and
// acted on when it is over.
struct HeldSignals {
    sigset_t before{};
    HeldSignals()
    {
        sigset_t stopping;
        sigemptyset(&stopping);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaddset(&stopping, sig);
        ::pthread_sigmask(SIG_BLOCK, &stopping, &before);
    }
    ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
};

// Puts one step back, from whatever point it reached: the old file under
// its name again, and the new one gone.
bool undoStep(const std::string& folder, const Step& step, std::string& why)
{
    const std::string name = pathIn(folder, step.name);
    if (!step.backup.empty()) {
        const std::string backup = pathIn(folder, step.backup);
        if (present(backup)) {
            // Two names of one file: rename leaves both, and the second goes.
            if (::rename(backup.c_str(), name.c_str()) != 0) {
                why = "cannot put " + name + " back: " + reasonOf(errno);
                return false;
            }
            if (present(backup) && sameFile(backup, name))
                ::unlink(backup.c_str());
        }
    }
    if (!step.staged.empty()) {
        const std::string staged = pathIn(folder, step.staged);
        if (present(staged)) {
            ::unlink(staged.c_str());
        } else if (step.backup.empty() && ::unlink(name.c_str()) != 0 && errno != ENOENT) {
            // A new name that the switch made: it goes again.
            why = "cannot remove " + name + ": " + reasonOf(errno);
            return false;
        }
    }
    return true;
}

// Undoes every step of the journal at path (renamed to the undo journal
// first when it is not that already), then removes it.
bool undoAll(const std::string& folder, const std::string& path, const std::vector<Step>& steps, std::string& why)
{
    const std::string undo = pathIn(folder, UNDO_JOURNAL);
    if (path != undo) {
        if (::rename(path.c_str(), undo.c_str()) != 0 || !syncFolder(folder)) {
            why = "cannot mark the switch as undone: " + reasonOf(errno);
            return false;
        }
    }
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        if (!undoStep(folder, *step, why))
            return false;
    syncFolder(folder);
    ::unlink(undo.c_str());
    return true;
}

// Finishes a step from whatever point it reached.
bool finishStep(const std::string& folder, const Step& step, std::string& why)
{
    const std::string name = pathIn(folder, step.name);
    if (step.staged.empty()) {
        // Only the file whose second name the journal holds goes: a name
        // made again since is somebody's new file.
        if (present(name) && !step.backup.empty() && sameFile(name, pathIn(folder, step.backup)) &&
            ::unlink(name.c_str()) != 0) {
            why = "cannot remove " + name + ": " + reasonOf(errno);
            return false;
        }
        return true;
    }
    const std::string staged = pathIn(folder, step.staged);
    if (present(staged) && ::rename(staged.c_str(), name.c_str()) != 0) {
        why = "cannot replace " + name + ": " + reasonOf(errno);
        return false;
    }
    return true;
}

void removeBackups(const std::string& folder, const std::vector<Step>& steps)
{
    for (const Step& step : steps)
        if (!step.backup.empty())
            ::unlink(pathIn(folder, step.backup).c_str());
}

// Whether the file at path can be replaced or removed by this process, as
// far as can be told before trying: not a folder, and not another user's in
// a folder with the sticky bit (/tmp, a shared folder), where only its
// owner may. An immutable or append-only file refuses the second name.
bool replaceable(const std::string& path, const struct stat& folder, const struct stat& facts, std::string& why)
{
    if (S_ISDIR(facts.st_mode)) {
        why = "cannot replace " + path + ": " + reasonOf(EISDIR);
        return false;
    }
    const uid_t self = ::geteuid();
    if ((folder.st_mode & S_ISVTX) != 0 && self != 0 && facts.st_uid != self && folder.st_uid != self) {
        why = "cannot replace " + path + ": another user owns it, and the folder lets only the owner replace it";
        return false;
    }
    return true;
}

bool makeSecondName(DumpFile& file) { return ::link(file.finalName.c_str(), file.tempName.c_str()) == 0; }

// The staged file of an output is in its place now: its hidden name is
// given up without removing anything.
void forgetStaged(DumpFile& file)
{
    enterSection();
    releaseSlot(file);
    leaveSection();
    file.staged = false;
}

}  // namespace

bool switchFiles(const std::string& folder, const std::vector<DumpFile*>& outputs,
    const std::vector<std::string>& removals, std::string& why)
{
    // The steps: the outputs in their order, the removals before the last.
    std::vector<Step> steps;
    std::vector<DumpFile*> switched;
    std::vector<DumpFile*> keepers;
    for (DumpFile* output : outputs) {
        if (!output->staged) {
            why = "cannot write " + output->finalName + ": " + reasonOf(output->error != 0 ? output->error : EBADF);
            return false;
        }
        if (output->tempName.empty()) {
            keepers.push_back(output);  // its bytes are the older file's
            continue;
        }
        steps.push_back({std::string(baseName(output->finalName)), std::string(baseName(output->tempName)), {}});
        switched.push_back(output);
    }
    const std::size_t removalsAt = steps.empty() ? 0 : steps.size() - 1;
    std::vector<Step> removalSteps;
    removalSteps.reserve(removals.size());
    for (const std::string& name : removals)
        removalSteps.push_back({name, {}, {}});
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(removalsAt), removalSteps.begin(), removalSteps.end());

    // Every name to be replaced or removed checked, and its file kept under
    // a second name until the switch is over.
    struct stat folderFacts = {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &folderFacts) != 0) {
        why = "cannot write into " + folder + ": " + reasonOf(errno);
        return false;
    }
    std::vector<std::unique_ptr<DumpFile>> backups;
    for (std::size_t i = 0; i < steps.size(); i++) {
        Step& step = steps[i];
        const std::string name = pathIn(folder, step.name);
        struct stat facts = {};
        if (::lstat(name.c_str(), &facts) != 0) {
            if (errno != ENOENT) {
                why = "cannot replace " + name + ": " + reasonOf(errno);
                return false;
            }
            if (step.staged.empty())
                steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(i--));  // gone already
            continue;
        }
        if (!replaceable(name, folderFacts, facts, why))
            return false;
        auto backup = std::make_unique<DumpFile>();
        backup->finalName = name;
        if (!withTempName(*backup, name, makeSecondName)) {
            why = "cannot replace " + name + ": " + reasonOf(errno);
            return false;
        }
        step.backup = std::string(baseName(backup->tempName));
        backups.push_back(std::move(backup));
    }

    // The journal, whole on the disk before the first rename.
    const std::string journal = pathIn(folder, SWITCH_JOURNAL);
    DumpFile journalFile;
    const std::string text = journalText(steps);
    if (!openDumpFile(journalFile, journal)) {
        why = "cannot write " + journal + ": " + reasonOf(journalFile.error);
        return false;
    }
    writeDump(journalFile, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!stageDumpFile(journalFile)) {
        why = "cannot write " + journal + ": " + reasonOf(journalFile.error);
        return false;
    }

    HeldSignals held;
    if (!placeDumpFile(journalFile)) {
        why = "cannot write " + journal + ": " + reasonOf(journalFile.error);
        return false;
    }
    if (!syncFolder(folder)) {
        why = "cannot flush " + folder + ": " + reasonOf(errno);
        ::unlink(journal.c_str());
        return false;
    }
    for (std::size_t i = 0; i < steps.size(); i++) {
        const Step& step = steps[i];
        const std::string name = pathIn(folder, step.name);
        const bool done = step.staged.empty() ? ::unlink(name.c_str()) == 0 || errno == ENOENT
                                              : ::rename(pathIn(folder, step.staged).c_str(), name.c_str()) == 0;
        if (done)
            continue;
        why = (step.staged.empty() ? "cannot remove " : "cannot replace ") + name + ": " + reasonOf(errno);
        std::string undoWhy;
        if (!undoAll(folder, journal, std::vector<Step>(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(i)),
                undoWhy)) {
            why += "; " + undoWhy;
            why += ": the next run in " + folder;
            why += " puts the old files back";
            // The journal names them: they stay for the next run.
            for (auto& backup : backups)
                forgetStaged(*backup);
            for (DumpFile* output : switched)
                forgetStaged(*output);
        }
        return false;
    }
    // The new names on the disk; the journal and the second names may then
    // go, and should a power loss bring them back, finishing the switch
    // again changes nothing.
    syncFolder(folder);
    for (DumpFile* output : switched)
        forgetStaged(*output);
    backups.clear();
    ::unlink(journal.c_str());
    for (DumpFile* keeper : keepers)
        placeDumpFile(*keeper);
    return true;
}

LeftSwitch finishLeftSwitch(const std::string& folder, bool locked, std::string& why)
{
    const std::string journal = pathIn(folder, SWITCH_JOURNAL);
    const std::string undo = pathIn(folder, UNDO_JOURNAL);
    const bool undoing = present(undo);
    if (!undoing && !present(journal))
        return LeftSwitch::NONE;
    std::vector<Step> steps;
    long long writer = 0;
    if (!readJournal(undoing ? undo : journal, steps, writer, why))
        return LeftSwitch::STUCK;
    // Without the lock only the process number tells whether the writer is
    // gone; a process that lives may be at it still.
    if (!locked && writer != ::getpid() && (::kill(static_cast<pid_t>(writer), 0) == 0 || errno != ESRCH))
        return LeftSwitch::NONE;
    if (!undoing) {
        bool finished = true;
        for (const Step& step : steps)
            if (!finishStep(folder, step, why)) {
                finished = false;
                break;
            }
        if (finished) {
            syncFolder(folder);
            removeBackups(folder, steps);
            ::unlink(journal.c_str());
            return LeftSwitch::FINISHED;
        }
    }
    std::string undoWhy;
    if (!undoAll(folder, undoing ? undo : journal, steps, undoWhy)) {
        why = why.empty() ? undoWhy : why + "; " + undoWhy;
        return LeftSwitch::STUCK;
    }
    return LeftSwitch::UNDONE;
}

std::string leftSwitchLine(LeftSwitch found, const std::string& folder, const std::string& why)
{
    const std::string where = folder.empty() ? "." : folder;
    switch (found) {
    case LeftSwitch::FINISHED:
        return "finished the switch to new game files that a stopped run left in " + where +
            ": the game there is the new one";
    case LeftSwitch::UNDONE:
        return "undid the switch to new game files that a stopped run left in " + where +
            ": the game there is the old one" + (why.empty() ? "" : " (" + why + ")");
    case LeftSwitch::STUCK:
        return "the switch of game files that a stopped run left in " + where +
            " can be neither finished nor undone: " + why + "; its steps are listed in " +
            pathIn(where, SWITCH_JOURNAL) + " or " + pathIn(where, UNDO_JOURNAL);
    case LeftSwitch::NONE:
        break;
    }
    return {};
}

bool switchJournalIn(const std::string& folder)
{
    return present(pathIn(folder, SWITCH_JOURNAL)) || present(pathIn(folder, UNDO_JOURNAL));
}
