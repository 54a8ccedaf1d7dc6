// The compressed picture form of version 3, written from a version-2 picture.
#include "codecs/picture.h"

namespace {

constexpr bool takesNibble(std::uint8_t command) { return command == 0xF0 || command == 0xF2; }

}  // namespace

bool pictureCompressible(std::span<const std::uint8_t> v2Picture)
{
    for (std::size_t i = 0; i < v2Picture.size(); i++) {
        if (!takesNibble(v2Picture[i]))
            continue;
        if (i + 1 >= v2Picture.size() || v2Picture[i + 1] > 0x0F)
            return false;
        i++;  // the argument is no command
    }
    return true;
}

void compressPicture(std::span<const std::uint8_t> v2Picture, std::vector<std::uint8_t>& out)
{
    out.clear();
    out.reserve(v2Picture.size() + 1);
    bool half = false;  // the last byte of out holds one nibble
    auto put = [&](unsigned nibble) {
        if (half)
            out.back() = static_cast<std::uint8_t>(out.back() | (nibble & 0x0F));
        else
            out.push_back(static_cast<std::uint8_t>((nibble & 0x0F) << 4));
        half = !half;
    };
    for (std::size_t i = 0; i < v2Picture.size(); i++) {
        const std::uint8_t b = v2Picture[i];
        put(b >> 4);
        put(b & 0x0F);
        if (takesNibble(b) && i + 1 < v2Picture.size())
            put(v2Picture[++i] & 0x0F);
    }
}
