// Output files that appear whole or not at all.
#include "common/dump_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary names in use, kept in plain arrays so that a signal handler
// can read them without touching the heap. A slot is free, being filled by
// one thread, or holds a name. kro-render writes on up to 1024 threads, one
// file each at a time; the pages of slots never used are never touched.
constexpr int TEMP_SLOTS = 1024;
constexpr int SLOT_FREE = 0;
constexpr int SLOT_FILLING = 1;
constexpr int SLOT_NAMED = 2;
std::array<std::array<char, PATH_MAX>, TEMP_SLOTS> tempNames{};
std::array<std::atomic<int>, TEMP_SLOTS> tempInUse{};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");

// Takes a free slot for name. The cleanup reads it once it is published,
// which takeSlot does at once: a temporary name is ours even before the file
// exists.
bool reserveSlot(DumpFile& file, const std::string& name)
{
    if (name.size() >= PATH_MAX)
        return false;
    for (int i = 0; i < TEMP_SLOTS; i++) {
        int expected = SLOT_FREE;
        if (tempInUse[i].compare_exchange_strong(expected, SLOT_FILLING)) {
            std::memcpy(tempNames[i].data(), name.c_str(), name.size() + 1);
            file.slot = i;
            file.tempName = name;
            return true;
        }
    }
    return false;
}

void publishSlot(const DumpFile& file) { tempInUse[file.slot].store(SLOT_NAMED); }

bool takeSlot(DumpFile& file, const std::string& name)
{
    if (!reserveSlot(file, name))
        return false;
    publishSlot(file);
    return true;
}

void releaseSlot(DumpFile& file)
{
    if (file.slot >= 0)
        tempInUse[file.slot].store(SLOT_FREE);
    file.slot = -1;
    file.tempName.clear();
}

void removeTemp(DumpFile& file)
{
    if (!file.tempName.empty())
        ::unlink(file.tempName.c_str());
    releaseSlot(file);
}

void dropFile(DumpFile& file)
{
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
    file.anonymous = false;
    file.underFinalName = false;
    removeTemp(file);
}

// Threads between creating a file under its final name and publishing that
// name, and a signal that came meanwhile. Until the name is published the
// cleanup cannot tell the new file from an older one that the creation
// found in its place, so the signal waits for the last of those threads.
std::atomic<int> creating = 0;
std::atomic<int> deferredSignal = 0;

void cleanUpAndRaise(int sig)
{
    for (int i = 0; i < TEMP_SLOTS; i++)
        if (tempInUse[i].load() == SLOT_NAMED)
            ::unlink(tempNames[i].data());
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

extern "C" void cleanupOnSignal(int sig)
{
    // The store comes before the count is read, and a creating thread drops
    // the count before it reads the store: one of the two sees the other.
    deferredSignal.store(sig);
    if (creating.load() > 0)
        return;
    cleanUpAndRaise(sig);
}

std::string folderOf(const std::string& name)
{
    std::string::size_type slash = name.rfind('/');
    return slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
}

// The longest file name that the folder of name can hold.
std::size_t nameMax(const std::string& folder)
{
    long max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<std::size_t>(max) : NAME_MAX;
}

// Gives the file a hidden temporary name beside name, .<name>.kro<pid>-<n>,
// so that the rename stays within one folder: tries n = 0, 1, ... until make
// succeeds with a name nobody has. Each name is registered for the signal
// cleanup before it can exist. False when make fails for another reason.
// A name near the longest one the folder holds is cut short in the
// temporary name, so that the temporary name fits wherever the name does.
bool withTempName(DumpFile& file, const std::string& name, bool (*make)(DumpFile&))
{
    static const std::string pid = std::to_string(::getpid());
    std::string::size_type slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::size_t longest = nameMax(folder);
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string tail = ".kro" + pid;
        tail += "-";
        tail += std::to_string(attempt);
        std::size_t room = longest > tail.size() + 1 ? longest - tail.size() - 1 : 0;
        std::string tempName = folder;
        tempName += ".";
        tempName.append(base, 0, room);
        tempName += tail;
        if (!takeSlot(file, tempName))
            return false;
        if (make(file))
            return true;
        int error = errno;
        releaseSlot(file);
        if (error != EEXIST)
            return false;
    }
    return false;
}

bool createTempFile(DumpFile& file)
{
    file.fd = ::open(file.tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return file.fd >= 0;
}

// Gives the file without a name the name target; false with errno set.
// linkat names the descriptor itself where the kernel lets it (AT_EMPTY_PATH
// needs a capability on many kernels); elsewhere it goes through the
// descriptor's path under /proc, which costs a path walk.
bool linkAnonymous(const DumpFile& file, const std::string& target)
{
    static std::atomic<bool> emptyPathRefused = false;
    if (!emptyPathRefused) {
        if (::linkat(file.fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return false;
        emptyPathRefused = true;
    }
    std::array<char, 64> self{};
    std::snprintf(self.data(), self.size(), "/proc/self/fd/%d", file.fd);
    return ::linkat(AT_FDCWD, self.data(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Puts the temporary name in the final name's place. A folder there is
// found only now, since nothing looks before the file is made.
bool renameOver(DumpFile& file)
{
    if (::rename(file.tempName.c_str(), file.finalName.c_str()) == 0)
        return true;
    file.folderInTheWay = errno == EISDIR;
    return false;
}

// Names an anonymous file: straight to its final name when that was free,
// else under a temporary name renamed over the older file.
bool nameAnonymous(DumpFile& file)
{
    if (!file.nameTaken) {
        if (linkAnonymous(file, file.finalName)) {
            if (::close(file.fd) != 0) {
                file.fd = -1;
                ::unlink(file.finalName.c_str());
                return false;
            }
            file.fd = -1;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    if (!withTempName(file, file.finalName, [](DumpFile& f) { return linkAnonymous(f, f.tempName); }))
        return false;
    bool ok = ::close(file.fd) == 0;
    file.fd = -1;
    return ok && renameOver(file);
}

// Files without a name need O_TMPFILE and /proc to name them later.
bool anonymousFilesWork()
{
    static const bool work = ::access("/proc/self/fd", X_OK) == 0;
    return work;
}

}  // namespace

DumpFile::~DumpFile() { dropFile(*this); }

namespace {

// Creates the file under its final name when nothing has that name, which
// costs the file system less than naming a file later. The name is
// registered for the signal cleanup as soon as the file is ours, and taken
// off when it is complete; a failure before that removes the file again.
bool createUnderFinalName(DumpFile& file, const std::string& name)
{
    if (!reserveSlot(file, name))
        return false;
    creating.fetch_add(1);
    if (deferredSignal.load() != 0) {
        // A signal waits for the threads creating files: this one makes none
        // and waits with it, so that their number falls to none.
        if (creating.fetch_sub(1) == 1)
            cleanUpAndRaise(deferredSignal.load());
        while (true)
            ::pause();
    }
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    int error = errno;
    if (fd >= 0) {
        file.fd = fd;
        file.underFinalName = true;
        publishSlot(file);
    }
    if (creating.fetch_sub(1) == 1 && deferredSignal.load() != 0)
        cleanUpAndRaise(deferredSignal.load());
    if (fd < 0) {
        releaseSlot(file);
        errno = error;
        return false;
    }
    return true;
}

bool startDumpFile(DumpFile& file, const std::string& name)
{
    // Anything in the name's place (an older file, a folder, a link), or a
    // name that cannot be made, takes the ways below, which replace the
    // older file in one step or find why the file cannot be made.
    if (createUnderFinalName(file, name))
        return true;
    file.nameTaken = errno == EEXIST;
    if (anonymousFilesWork()) {
        int fd = ::open(folderOf(name).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd = fd;
            file.anonymous = true;
            return true;
        }
        // A folder that is missing, cannot be written or is no folder fails
        // the same way under a name; anything else means that this file
        // system has no files without a name.
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS || errno == ENOSPC ||
            errno == EDQUOT)
            return false;
    }
    return withTempName(file, name, createTempFile);
}

}  // namespace

bool openDumpFile(DumpFile& file, const std::string& name)
{
    dropFile(file);
    file.finalName = name;
    file.failed = false;
    file.folderInTheWay = false;
    file.nameTaken = false;
    file.error = 0;
    if (startDumpFile(file, name))
        return true;
    file.error = errno != 0 ? errno : EIO;
    return false;
}

void writeDump(DumpFile& file, const std::uint8_t* data, std::size_t count)
{
    if (file.fd < 0) {
        file.failed = true;
        file.error = file.error != 0 ? file.error : EBADF;
        return;
    }
    while (count > 0 && !file.failed) {
        ssize_t put = ::write(file.fd, data, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            file.failed = true;
            file.error = put < 0 ? errno : ENOSPC;
            break;
        }
        data += put;
        count -= static_cast<std::size_t>(put);
    }
}

bool closeDumpFile(DumpFile& file)
{
    if (file.fd < 0 || file.failed) {
        if (file.error == 0)
            file.error = EBADF;
        dropFile(file);
        return false;
    }
    bool ok;
    if (file.underFinalName) {
        // Complete: from here on a signal leaves it, and a failed close
        // removes it.
        releaseSlot(file);
        ok = ::close(file.fd) == 0;
        file.fd = -1;
        if (!ok) {
            int error = errno;
            ::unlink(file.finalName.c_str());
            errno = error;
        }
    } else if (file.anonymous) {
        ok = nameAnonymous(file);
    } else {
        ok = ::close(file.fd) == 0;
        file.fd = -1;
        ok = ok && renameOver(file);
    }
    if (ok)
        releaseSlot(file);
    else
        file.error = errno != 0 ? errno : EIO;
    dropFile(file);
    return ok;
}

void discardDumpFile(DumpFile& file) { dropFile(file); }

bool nameIsFolder(const std::string& name)
{
    struct stat st = {};
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void installDumpCleanup()
{
    // A write past the file size limit then fails with EFBIG and is reported
    // like any other failed write, instead of ending the process unseen.
    std::signal(SIGXFSZ, SIG_IGN);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action = {};
        // A signal that the parent set to be ignored (nohup, trap '' INT)
        // stays ignored.
        if (::sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
            continue;
        action = {};
        action.sa_handler = cleanupOnSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
}
