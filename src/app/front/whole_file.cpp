// Whole files read into memory, with the reason when they cannot be.
#include "app/front/whole_file.h"

#include <cerrno>

#include "app/front/messages.h"
#include "common/dump_file.h"
#include "common/game_file.h"

ReadResult readWhole(const std::string& path, std::size_t limit, InputBytes& bytes, std::string& why)
{
    GameFile file;
    errno = 0;
    if (!openGameFile(file, path)) {
        // A folder, a device or a pipe opens but is no file to read.
        if (errno != 0)
            why = systemReason(errno);
        else if (nameIsFolder(path))
            why = systemReason(EISDIR);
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
        why = systemReason(errno);
        return ReadResult::FAILED;
    }
    return ReadResult::WHOLE;
}
