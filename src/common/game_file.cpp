// Bounded reading of the game's files: nothing past the end is ever read.
#include "common/game_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

// Serves bytes at absolute positions from a regular file or a block of memory, both behind one
// GameFile. Opening either kind first closes what was open, then sets the size that the read
// functions check positions against. byteAt goes through bytesAt, which refills the window through
// readAt when the position lies outside it, while readAtInto leaves to readAt whatever its single
// system call did not deliver. The position comes with each read, so no call depends on where an
// earlier one stopped.
GameFile::~GameFile() { closeGameFile(*this); }

bool openGameFile(GameFile& file, const std::string& name)
{
    closeGameFile(file);
    // O_NONBLOCK keeps a FIFO that stands in a file's place from hanging the
    // open; it is refused just below like any other non-regular file.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    file.fd = fd;
    file.size = st.st_size;
    file.readError = false;
    file.windowStart = 0;
    file.windowLength = 0;
    return true;
}

void openGameMemory(GameFile& file, const std::uint8_t* data, std::size_t length)
{
    closeGameFile(file);
    // Only the pointer is kept, so the caller's bytes must outlive their use here.
    file.memory = data;
    file.size = static_cast<long long>(length);
    file.readError = false;
    file.windowStart = 0;
    file.windowLength = 0;
}

void closeGameFile(GameFile& file)
{
    file.memory = nullptr;
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
}

std::size_t readAt(GameFile& file, long long pos, std::uint8_t* dest, std::size_t count)
{
    if (pos < 0 || pos >= file.size)
        return 0;
    if (file.memory != nullptr) {
        std::size_t left = static_cast<std::size_t>(file.size - pos);
        // Cut to what is left: 10 bytes asked for at 95 of 100 give 5.
        std::size_t done = count < left ? count : left;
        std::memcpy(dest, file.memory + pos, done);
        return done;
    }
    if (file.fd < 0)
        return 0;
    std::size_t done = 0;
    // pread may deliver less than asked, so the loop goes on until count is reached, the file ends
    // or an error is met.
    while (done < count) {
        ssize_t got = ::pread(file.fd, dest + done, count - done, static_cast<off_t>(pos) + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Bytes read before the error still count; this flag tells such a short result from
            // the end of the file.
            file.readError = true;
            break;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t readAtInto(GameFile& file, long long pos, std::span<std::uint8_t> head, std::span<std::uint8_t> body)
{
    if (pos < 0 || pos >= file.size)
        return 0;
    std::size_t done = 0;
    if (file.fd >= 0 && file.memory == nullptr) {
        std::array<iovec, 2> parts = {iovec{head.data(), head.size()}, iovec{body.data(), body.size()}};
        while (true) {
            ssize_t got = ::preadv(file.fd, parts.data(), 2, static_cast<off_t>(pos));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                file.readError = true;
                return 0;
            }
            done = static_cast<std::size_t>(got);
            break;
        }
        // A read cut short before the end of the file goes on as readAt does.
        if (done == 0 || done == head.size() + body.size())
            return done;
    }
    if (done < head.size())
        done += readAt(file, pos + static_cast<long long>(done), head.data() + done, head.size() - done);
    // A head still short means nothing more could be read; returning here also keeps the
    // subtraction below from wrapping.
    if (done < head.size())
        return done;
    // With a head of 4 and 9 bytes done, 5 are in body and reading goes on at body[5].
    std::size_t inBody = done - head.size();
    return done + readAt(file, pos + static_cast<long long>(done), body.data() + inBody, body.size() - inBody);
}

std::span<const std::uint8_t> bytesAt(GameFile& file, long long pos)
{
    if (pos < 0 || pos >= file.size)
        return {};
    if (file.memory != nullptr)
        return {file.memory + pos, static_cast<std::size_t>(file.size - pos)};
    if (pos < file.windowStart || pos >= file.windowStart + static_cast<long long>(file.windowLength)) {
        // A refill overwrites the window, so spans handed out earlier no longer show their bytes.
        file.windowStart = pos;
        file.windowLength = readAt(file, pos, file.window.data(), file.window.size());
    }
    // After a refill that read nothing, offset and length are both 0 and the span is empty.
    std::size_t offset = static_cast<std::size_t>(pos - file.windowStart);
    return {file.window.data() + offset, file.windowLength - offset};
}

int byteAt(GameFile& file, long long pos)
{
    std::span<const std::uint8_t> bytes = bytesAt(file, pos);
    return bytes.empty() ? -1 : bytes[0];
}

long getLength(const GameFile& file) { return file.size > LONG_MAX ? LONG_MAX : static_cast<long>(file.size); }
