// The advisory lock on a game folder.
#include "common/folder_lock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/report.h"

namespace {

// stat follows symbolic links, so different spellings of one folder give the same device and
// inode.
bool folderFacts(const std::string& folder, struct stat& facts)
{
    return ::stat(folder.empty() ? "." : folder.c_str(), &facts) == 0;
}

}  // namespace

FolderLock::~FolderLock()
{
    // Closing the descriptor also gives up the flock; there is no separate unlock.
    if (fd >= 0)
        ::close(fd);
}

void lockFolder(FolderLock& lock, const std::string& folder, bool exclusive)
{
    lock.held = false;
    // A repeated call keeps the descriptor, so flock converts the lock already held instead of
    // waiting on itself.
    if (lock.fd < 0)
        lock.fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.fd < 0)
        return;
    const int kind = exclusive ? LOCK_EX : LOCK_SH;
    // Tried without blocking first, so that the message below appears only when there is a wait.
    if (::flock(lock.fd, kind | LOCK_NB) == 0) {
        lock.held = true;
        return;
    }
    if (errno != EWOULDBLOCK)
        return;  // no locks here (ENOLCK on some network file systems)
    std::fprintf(stderr, "%s: waiting for another kro or kro-pack run in %s to end\n", programName(),
        folder.empty() ? "." : folder.c_str());
    std::fflush(stderr);
    int result;
    // A handled signal can interrupt the wait; without the retry the run would go on unlocked.
    do
        result = ::flock(lock.fd, kind);
    while (result != 0 && errno == EINTR);
    lock.held = result == 0;
}

bool sameFolder(const std::string& a, const std::string& b)
{
    struct stat one = {};
    struct stat two = {};
    return folderFacts(a, one) && folderFacts(b, two) && one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

bool locksBefore(const std::string& a, const std::string& b)
{
    struct stat one = {};
    struct stat two = {};
    if (!folderFacts(a, one) || !folderFacts(b, two))
        return true;
    // Device 1, inode 90 comes before device 2, inode 5; inodes decide only within one device.
    return one.st_dev != two.st_dev ? one.st_dev < two.st_dev : one.st_ino < two.st_ino;
}
