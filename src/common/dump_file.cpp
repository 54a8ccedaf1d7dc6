// Output files that appear whole or not at all: their writing and naming.
#include "common/dump_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "common/dump_file_parts.h"
#include "common/paths.h"

namespace {

using namespace dump_parts;
// Removes the temporary file and gives its name up.
void removeTemp(DumpFile& file)
{
    if (file.tempName.empty())
        return;
    enterSection();
    ::unlink(file.tempName.c_str());
    releaseSlot(file);
    leaveSection();
}

void dropFile(DumpFile& file)
{
    if (file.sameFd >= 0)
        ::close(file.sameFd);
    file.sameFd = -1;
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
    file.anonymous = false;
    removeTemp(file);
}

// The folder a file of name goes in, "." for the current one.
std::string folderOf(const std::string& name)
{
    const std::string_view folder = folderPart(name);
    return folder.empty() ? std::string(".") : std::string(folder);
}

// What the naming needs to know of a folder's file system: the longest
// file name it holds, and whether a close can fail there. Local file
// systems write back later and never fail a close; network and user-space
// ones flush at the close and may report an error there. A run writes most
// of its files into a few folders, so each thread keeps the last answer.
struct FolderFacts {
    std::size_t nameMax = NAME_MAX;
    bool closeCanFail = true;
};

FolderFacts folderFacts(const std::string& folder)
{
    constexpr unsigned long EXT4 = 0xEF53;
    constexpr unsigned long XFS = 0x58465342;
    constexpr unsigned long BTRFS = 0x9123683E;
    constexpr unsigned long TMPFS = 0x01021994;
    thread_local std::string lastFolder;
    thread_local FolderFacts last;
    thread_local bool known = false;
    if (known && folder == lastFolder)
        return last;
    FolderFacts facts;
    struct statfs fs = {};
    if (::statfs(folder.empty() ? "." : folder.c_str(), &fs) == 0) {
        if (fs.f_namelen > 0)
            facts.nameMax = static_cast<std::size_t>(fs.f_namelen);
        const auto type = static_cast<unsigned long>(fs.f_type);
        facts.closeCanFail = type != EXT4 && type != XFS && type != BTRFS && type != TMPFS;
    }
    lastFolder = folder;
    last = facts;
    known = true;
    return facts;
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

// Closes the file, which is complete under its temporary name, and puts it
// in the final name's place. A folder there is found only now, since
// nothing looks before the file is made. On a failure the temporary file
// goes; the final name is never touched.
bool closeAndRename(DumpFile& file)
{
    bool closed = ::close(file.fd) == 0;
    int error = errno;
    file.fd = -1;
    enterSection();
    bool renamed = closed && ::rename(file.tempName.c_str(), file.finalName.c_str()) == 0;
    if (closed && !renamed) {
        error = errno;
        file.folderInTheWay = error == EISDIR;
    }
    if (!renamed)
        ::unlink(file.tempName.c_str());
    releaseSlot(file);
    leaveSection();
    errno = error;
    return renamed;
}

// Names an anonymous file: straight to its final name when that is free,
// else under a temporary name renamed over the older file.
bool nameAnonymous(DumpFile& file)
{
    // What the file is, where a close can fail after the file has its
    // name, so that the failure removes that name only while it is still
    // this file. Elsewhere the call is spared: it costs about a tenth of
    // what making a small file does.
    struct stat own = {};
    const bool closeCanFail = folderFacts(folderOf(file.finalName)).closeCanFail;
    if (closeCanFail && ::fstat(file.fd, &own) != 0)
        return false;
    // Where an older file had the name when this one started, linking to
    // it would fail: the file goes straight to its temporary name.
    if (!file.olderThere) {
        if (linkAnonymous(file, file.finalName)) {
            bool closed = ::close(file.fd) == 0;
            int error = errno;
            file.fd = -1;
            if (closed)
                return true;
            struct stat named = {};
            if (closeCanFail && ::lstat(file.finalName.c_str(), &named) == 0 && named.st_dev == own.st_dev &&
                named.st_ino == own.st_ino)
                ::unlink(file.finalName.c_str());
            errno = error;
            return false;
        }
        if (errno != EEXIST)
            return false;
    }
    if (!withTempName(file, file.finalName, [](DumpFile& f) { return linkAnonymous(f, f.tempName); }))
        return false;
    return closeAndRename(file);
}

// Files without a name need O_TMPFILE and /proc to name them later.
bool anonymousFilesWork()
{
    static const bool work = ::access("/proc/self/fd", X_OK) == 0;
    return work;
}

bool startDumpFile(DumpFile& file, const std::string& name)
{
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

void putBytes(DumpFile& file, const std::uint8_t* data, std::size_t count)
{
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

// Starts the output file, with the bytes held so far in it. They are this
// run's own: the older file, which another program may be changing, is
// never read into the new one.
void startFromHeld(DumpFile& file)
{
    if (!startDumpFile(file, file.finalName)) {
        file.failed = true;
        file.error = errno != 0 ? errno : EIO;
    } else {
        putBytes(file, file.held.data(), file.held.size());
    }
    file.held.clear();
}

// The older file is not the output's: the comparing ends and the file is
// written, from the bytes held when it is not started yet.
void stopComparing(DumpFile& file)
{
    ::close(file.sameFd);
    file.sameFd = -1;
    if (file.fd < 0 && !file.failed)
        startFromHeld(file);
}

}  // namespace

namespace dump_parts {

// Gives the file a hidden temporary name beside name, .<name>.kro<pid>-<n>,
// so that the rename stays within one folder: tries n = 0, 1, ... until make
// succeeds with a name nobody has. False when make fails for another
// reason. A name near the longest one the folder holds is cut short in the
// temporary name, so that the temporary name fits wherever the name does.
bool withTempName(DumpFile& file, const std::string& name, bool (*make)(DumpFile&))
{
    static const std::string pid = std::to_string(::getpid());
    const std::string_view folder = folderPart(name);
    const std::string_view base = baseName(name);
    std::size_t longest = folderFacts(folderOf(name)).nameMax;
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string tail = ".kro" + pid;
        tail += "-";
        tail += std::to_string(attempt);
        std::size_t room = longest > tail.size() + 1 ? longest - tail.size() - 1 : 0;
        std::string tempName(folder);
        tempName += ".";
        tempName += base.substr(0, room);
        tempName += tail;
        enterSection();
        bool made = takeSlot(file, tempName) && make(file);
        int error = errno;
        if (!made)
            releaseSlot(file);
        leaveSection();
        if (made)
            return true;
        errno = error;
        if (error != EEXIST)
            return false;
    }
    return false;
}

}  // namespace dump_parts

DumpFile::~DumpFile() { dropFile(*this); }

bool openDumpFile(DumpFile& file, const std::string& name)
{
    dropFile(file);
    file.finalName = name;
    file.olderThere = false;
    file.failed = false;
    file.folderInTheWay = false;
    file.staged = false;
    file.error = 0;
    file.held.clear();
    removeLeftoversOnce(name);
    if (openOlder(file, name) || startDumpFile(file, name))
        return true;
    file.error = errno != 0 ? errno : EIO;
    return false;
}

void writeDump(DumpFile& file, const std::uint8_t* data, std::size_t count)
{
    if (file.sameFd >= 0) {
        if (!olderGoesOnWith(file, data, count)) {
            stopComparing(file);
        } else {
            // Held while there is room; past that written as well, and
            // the comparing goes on.
            file.sameUpTo += static_cast<long long>(count);
            if (file.fd < 0 && !file.failed) {
                if (file.held.size() + count <= DumpFile::SAME_HELD_MAX) {
                    file.held.insert(file.held.end(), data, data + count);
                    return;
                }
                startFromHeld(file);
            }
        }
    }
    if (file.fd < 0) {
        file.failed = true;
        file.error = file.error != 0 ? file.error : EBADF;
        return;
    }
    putBytes(file, data, count);
}

bool closeDumpFile(DumpFile& file)
{
    file.staged = false;
    if (sameAsOlder(file) && keepOlder(file)) {
        // The same bytes: the older file stays, as if written now; a file
        // started for bytes past what is held (even one whose writing
        // failed) goes without a name.
        dropFile(file);
        return true;
    }
    if (file.sameFd >= 0)
        stopComparing(file);
    if (file.fd < 0 || file.failed) {
        if (file.error == 0)
            file.error = EBADF;
        dropFile(file);
        return false;
    }
    errno = 0;
    bool ok = file.anonymous ? nameAnonymous(file) : closeAndRename(file);
    if (!ok)
        file.error = errno != 0 ? errno : EIO;
    dropFile(file);
    return ok;
}

bool stageDumpFile(DumpFile& file)
{
    // The older file, when it is the output, is kept when the file is
    // placed, not before, so that its time too changes only with the rest.
    file.staged = false;
    if (sameAsOlder(file) && olderStillTheOutput(file)) {
        file.staged = true;
        return true;
    }
    if (file.sameFd >= 0)
        stopComparing(file);
    bool ok = file.fd >= 0 && !file.failed;
    errno = file.error != 0 ? file.error : EBADF;
    if (ok && file.anonymous) {
        ok = withTempName(file, file.finalName, [](DumpFile& f) { return linkAnonymous(f, f.tempName); });
        file.anonymous = false;
    }
    // On the disk before it is named in a switch's journal: a switch that
    // a power loss stops is finished from these bytes.
    if (ok)
        ok = ::fsync(file.fd) == 0;
    if (ok) {
        ok = ::close(file.fd) == 0;
        file.fd = -1;
    }
    if (!ok) {
        file.error = errno != 0 ? errno : EIO;
        dropFile(file);
        return false;
    }
    file.staged = true;
    return true;
}

bool placeDumpFile(DumpFile& file)
{
    if (!file.staged) {
        file.error = file.error != 0 ? file.error : EBADF;
        dropFile(file);
        return false;
    }
    if (file.sameFd >= 0)
        return closeDumpFile(file);
    file.staged = false;
    enterSection();
    const bool renamed = ::rename(file.tempName.c_str(), file.finalName.c_str()) == 0;
    file.error = renamed ? 0 : errno;
    file.folderInTheWay = file.error == EISDIR;
    if (!renamed)
        ::unlink(file.tempName.c_str());
    releaseSlot(file);
    leaveSection();
    return renamed;
}

void discardDumpFile(DumpFile& file) { dropFile(file); }

bool nameIsFolder(const std::string& name)
{
    struct stat st = {};
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
