// The picture expander as the format defines it, one byte a step, for
// differential checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gw {

// Expands pic into out, as far as out holds a step's two bytes; returns the
// bytes written.
inline std::size_t referenceExpandPicture(const std::vector<std::uint8_t>& pic, std::vector<std::uint8_t>& out)
{
    std::size_t at = 0;
    std::size_t written = 0;
    bool shifted = false;
    std::uint8_t old = 0;
    while (at < pic.size() && out.size() - written >= 2) {
        std::uint8_t data = pic[at++];
        auto logical = static_cast<std::uint8_t>(shifted ? (old & 0x0F) << 4 | data >> 4 : data);
        out[written++] = logical;
        if (logical == 0xF0 || logical == 0xF2) {
            if (!shifted) {
                if (at >= pic.size())
                    break;
                data = pic[at++];
                out[written++] = static_cast<std::uint8_t>(data >> 4);
            } else {
                out[written++] = static_cast<std::uint8_t>(data & 0x0F);
            }
            shifted = !shifted;
        }
        old = data;
    }
    return written;
}

}  // namespace gw
