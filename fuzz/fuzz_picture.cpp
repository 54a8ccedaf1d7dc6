// Fuzz target: any bytes through the picture expander. It gives what the
// step-by-step rule gives, the length follows the nibble rule, and an input
// without 0xF0 or 0xF2 comes out unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/picture.h"
#include "gamefiles/buffers.h"
#include "picture_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > MAX_RECORD_LENGTH)
        size = MAX_RECORD_LENGTH;
    std::vector<std::uint8_t> in(data, data + size);
    std::vector<std::uint8_t> out(expandedPictureBound(size));
    std::size_t written = expandPicture(in, out);
    if (written > out.size())
        std::abort();
    // Byte for byte what the step-by-step rule gives.
    std::vector<std::uint8_t> stepped(out.size());
    if (gw::referenceExpandPicture(in, stepped) != written ||
        !std::equal(out.begin(), out.begin() + static_cast<long>(written), stepped.begin()))
        std::abort();

    // Each command in the output is followed by its argument nibble, except
    // a command met aligned in the last input byte, which stands alone.
    std::size_t commands = 0;
    bool lone = false;
    for (std::size_t i = 0; i < written; i++) {
        if (out[i] == 0xF0 || out[i] == 0xF2) {
            commands++;
            if (i + 1 == written)
                lone = true;
            else if (out[i + 1] > 0x0F)
                std::abort();
            i++;
        }
    }
    std::size_t expected = lone ? size + (commands - 1) / 2 : size + commands / 2;
    if (written != expected)
        std::abort();
    bool plain = std::none_of(in.begin(), in.end(), [](std::uint8_t b) { return b == 0xF0 || b == 0xF2; });
    if (plain && (written != size || !std::equal(in.begin(), in.end(), out.begin())))
        std::abort();
    return 0;
}
