// Whole files read into memory, with the reason when they cannot be.
#include "app/front/whole_file.h"

#include <cerrno>
#include <cstring>

#include "common/dump_file.h"
#include "common/game_file.h"

namespace {

std::string reason(int error) { return std::strerror(error != 0 ? error : EIO); }

}  // namespace

ReadResult readWhole(const std::string& path, std::size_t limit, InputBytes& bytes, std::string& why)
{
    GameFile file;
    errno = 0;
    if (!openGameFile(file, path)) {
        // A folder, a device or a pipe opens but is no file to read.
        if (errno != 0)
            why = reason(errno);
        else if (nameIsFolder(path))
            why = reason(EISDIR);
        else
            why = "not a regular file";
        return ReadResult::FAILED;
    }
    if (file.size > static_cast<long long>(limit)) {
        why = "larger than " + std::to_string(limit) + " bytes";
        return ReadResult::TOO_LARGE;
    }
    bytes.resize(static_cast<std::size_t>(file.size));
    errno = 0;
    if (readAt(file, 0, bytes.data(), bytes.size()) != bytes.size()) {
        why = reason(errno);
        return ReadResult::FAILED;
    }
    return ReadResult::WHOLE;
}
