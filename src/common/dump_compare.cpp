// Output files: the older file of an output's name, compared with the new
// bytes as they come, and kept when they are its own.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "common/dump_file_parts.h"
#include "common/paths.h"

namespace dump_parts {

// Opens the older file of the name, a regular file with no other name, to
// compare the new bytes with. A file with another name (a hard link, as
// in a snapshot made with cp -al) is never kept, since its new time would
// show under that name too: it is replaced. A thread that found a name
// missing does not look in that folder again: a folder that this run fills
// has no older files, and the look would cost a call for each.
bool openOlder(DumpFile& file, const std::string& name)
{
    thread_local std::string folderWithoutOlder;
    thread_local bool anyWithoutOlder = false;
    const std::string_view folder = folderPart(name);
    if (anyWithoutOlder && folder == folderWithoutOlder)
        return false;
    // Not blocking, so that a pipe in the name's place is passed by.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            folderWithoutOlder = folder;
            anyWithoutOlder = true;
        } else {
            file.olderThere = true;
        }
        return false;
    }
    file.olderThere = true;
    struct stat facts = {};
    if (::fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_nlink != 1) {
        ::close(fd);
        return false;
    }
    file.sameFd = fd;
    file.sameSize = facts.st_size;
    file.sameUpTo = 0;
    file.sameChange[0] = facts.st_ctim.tv_sec;
    file.sameChange[1] = facts.st_ctim.tv_nsec;
    return true;
}

// Whether the older file goes on with these bytes; false also when it
// cannot be read or is shorter now.
bool olderGoesOnWith(const DumpFile& file, const std::uint8_t* data, std::size_t count)
{
    if (static_cast<long long>(count) > file.sameSize - file.sameUpTo)
        return false;
    thread_local std::array<std::uint8_t, 65536> piece;
    for (std::size_t done = 0; done < count;) {
        const std::size_t want = std::min(piece.size(), count - done);
        const ssize_t got = ::pread(file.sameFd, piece.data(), want, file.sameUpTo + static_cast<long long>(done));
        if (got != static_cast<ssize_t>(want) || std::memcmp(piece.data(), data + done, want) != 0)
            return false;
        done += want;
    }
    return true;
}

// Keeps the older file, whose bytes the new ones are, as the output: only
// while nothing has changed it since it was opened (a program writing in
// it while it was compared), it still has the name and no other, and it
// takes the new time, which tools that go by times must see. False leaves
// it for the file to be written in its place.
bool olderStillTheOutput(const DumpFile& file)
{
    struct stat compared = {};
    struct stat named = {};
    return ::fstat(file.sameFd, &compared) == 0 && compared.st_nlink == 1 &&
        compared.st_ctim.tv_sec == file.sameChange[0] && compared.st_ctim.tv_nsec == file.sameChange[1] &&
        ::lstat(file.finalName.c_str(), &named) == 0 && named.st_dev == compared.st_dev &&
        named.st_ino == compared.st_ino;
}

bool keepOlder(DumpFile& file) { return olderStillTheOutput(file) && ::futimens(file.sameFd, nullptr) == 0; }

bool sameAsOlder(const DumpFile& file) { return file.sameFd >= 0 && file.sameUpTo == file.sameSize; }

}  // namespace dump_parts
