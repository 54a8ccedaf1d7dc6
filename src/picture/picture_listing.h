// A PICTURE as text a person reads and changes: one drawing command a line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct PictureListing {
    std::string text;      // the whole listing, lines ending in a line feed
    bool damaged = false;  // some bytes could only be listed as they stand
};

// Lists the picture, whose file is named fileName (without its folders) in
// the head line "// PICTURE.3: 57 commands, 1,234 bytes". Never fails: what
// the commands cannot say (a data byte where a command stands, an unknown
// command, one cut short by the end of the file, an argument off the
// screen, a pen's unused bits, bytes after the end) is listed as lines of
// its bytes, so that the listing assembles back to the same bytes.
PictureListing listPicture(std::span<const std::uint8_t> picture, std::string_view fileName);
