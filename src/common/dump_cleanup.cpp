// Output files: the signal cleanup of unfinished files, and the removal of
// those that runs which no longer exist left behind.
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "common/dump_file_parts.h"
#include "common/file_switch.h"
#include "common/paths.h"

namespace {

// The private temporary names in use, kept in plain arrays so that a signal
// handler can read them without touching the heap. kro-render writes on up
// to 1024 threads, one file each at a time; the pages of slots never used
// are never touched. Only temporary names are ever listed here, never the
// name an output is to have, so the cleanup cannot remove a finished file.
constexpr int TEMP_SLOTS = 1024;
constexpr int SLOT_FREE = 0;
constexpr int SLOT_NAMED = 1;    // holds the name of an unfinished file of this run
constexpr int SLOT_CLAIMED = 2;  // taken by the signal cleanup, which removes the file
std::array<std::array<char, PATH_MAX>, TEMP_SLOTS> tempNames{};
std::array<std::atomic<int>, TEMP_SLOTS> tempInUse{};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

// Threads in a section: from taking a temporary name until the file is
// there under it, and from renaming or removing the file until the name is
// given up. The signal cleanup waits until no thread is in one and lets
// none in after the signal, so that every name it finds in the list is
// that of an unfinished file of this run that exists, and no thread makes
// a new temporary file after the cleanup has passed.
std::atomic<int> busy = 0;
std::atomic<int> pendingSignal = 0;
std::atomic<bool> cleaningUp = false;

// Removes every listed temporary file, claiming each so that it is removed
// once, and ends the process as the signal would. Returns only when
// another thread is at it already.
void cleanUpAndRaise(int sig)
{
    if (cleaningUp.exchange(true))
        return;
    for (int i = 0; i < TEMP_SLOTS; i++) {
        int expected = SLOT_NAMED;
        if (tempInUse[i].compare_exchange_strong(expected, SLOT_CLAIMED))
            ::unlink(tempNames[i].data());
    }
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    ::raise(sig);
}

extern "C" void cleanupOnSignal(int sig)
{
    int savedErrno = errno;
    pendingSignal.store(sig);
    if (busy.load() == 0)
        cleanUpAndRaise(sig);
    errno = savedErrno;
}

// The hidden temporary name's process number, when name has the form
// .NAME.kro<pid>-<n> of withTempName.
bool leftoverPid(std::string_view name, pid_t& pid)
{
    const std::string_view::size_type at = name.rfind(".kro");
    if (name.empty() || name[0] != '.' || at == 0 || at == std::string_view::npos)
        return false;
    std::string_view rest = name.substr(at + 4);
    long long number = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 10)
        number = number * 10 + (rest[digits++] - '0');
    if (digits == 0 || number <= 0 || number > INT_MAX || digits >= rest.size() || rest[digits] != '-')
        return false;
    rest.remove_prefix(digits + 1);
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    pid = static_cast<pid_t>(number);
    return true;
}

}  // namespace

namespace dump_parts {

[[noreturn]] void waitForTheEnd()
{
    while (true)
        ::pause();
}

void leaveSection()
{
    // The count drops before the signal is read, and the handler stores the
    // signal before it reads the count: one of the two sees the other.
    if (busy.fetch_sub(1) == 1) {
        int sig = pendingSignal.load();
        if (sig != 0) {
            cleanUpAndRaise(sig);
            waitForTheEnd();
        }
    }
}

void enterSection()
{
    busy.fetch_add(1);
    if (pendingSignal.load() != 0) {
        // The run is stopping: this thread makes nothing more, and the last
        // one out of a section ends the run.
        leaveSection();
        waitForTheEnd();
    }
}

// Lists name as this file's temporary name; within a section.
bool takeSlot(DumpFile& file, const std::string& name)
{
    if (name.size() >= PATH_MAX)
        return false;
    for (int i = 0; i < TEMP_SLOTS; i++) {
        int expected = SLOT_FREE;
        if (tempInUse[i].compare_exchange_strong(expected, SLOT_NAMED)) {
            std::memcpy(tempNames[i].data(), name.c_str(), name.size() + 1);
            file.slot = i;
            file.tempName = name;
            return true;
        }
    }
    errno = EMFILE;
    return false;
}

// Gives the temporary name up; within a section.
void releaseSlot(DumpFile& file)
{
    if (file.slot >= 0)
        tempInUse[file.slot].store(SLOT_FREE);
    file.slot = -1;
    file.tempName.clear();
}
// Each folder is looked through once a run, by the first thread to open a
// file in it.
void removeLeftoversOnce(const std::string& name)
{
    thread_local std::string lastFolder;
    thread_local bool any = false;
    const std::string_view folder = folderPart(name);
    if (any && folder == lastFolder)
        return;
    lastFolder = folder;
    any = true;
    static std::mutex lock;
    static std::set<std::string, std::less<>> looked;
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (!looked.emplace(folder).second)
            return;
    }
    removeLeftoverTemporaries(folder.empty() ? std::string(".") : std::string(folder));
}
}  // namespace dump_parts

void removeLeftoverTemporaries(const std::string& folder)
{
    // A switch that a stopped run left holds hidden files of that run that
    // are still needed: they go when the switch is finished or undone.
    if (switchJournalIn(folder))
        return;
    const int saved = errno;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        errno = saved;
        return;
    }
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(dir)) {
        pid_t pid = 0;
        if (!leftoverPid(entry->d_name, pid) || pid == self)
            continue;
        // A process of another user answers EPERM: it lives.
        if (::kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        struct stat facts = {};
        if (::fstatat(::dirfd(dir), entry->d_name, &facts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(facts.st_mode))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
    errno = saved;
}

void openClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open gives the lowest free descriptor, which is this one; should
        // it not (it cannot fail on a sound system), the run goes on as
        // before.
        int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened > 2)
            ::close(opened);
    }
}

void installDumpCleanup()
{
    // A write past the file size limit then fails with EFBIG and is reported
    // like any other failed write, instead of ending the process unseen.
    std::signal(SIGXFSZ, SIG_IGN);
    constexpr std::array<int, 4> stopping = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int sig : stopping) {
        struct sigaction action = {};
        // A signal that the parent set to be ignored (nohup, trap '' INT)
        // stays ignored.
        if (::sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            continue;
        action = {};
        action.sa_handler = cleanupOnSignal;
        // One stopping signal at a time: a second one during the handler
        // waits, and by then the first has the run ending.
        sigemptyset(&action.sa_mask);
        for (int other : stopping)
            sigaddset(&action.sa_mask, other);
        ::sigaction(sig, &action, nullptr);
    }
}
