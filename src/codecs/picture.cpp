// The compressed picture form of version 3, written back in version-2 form.
#include "codecs/picture.h"

#include <bit>
#include <cstring>

#include "common/bytes.h"

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101ull;

void store8(std::uint8_t* to, std::uint64_t v)
{
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    std::memcpy(to, &v, sizeof v);
}

// How many of eight bytes (the first in the low bits) come before the first
// 0xF0 or 0xF2, the two differing in bit 1 only; 8 when none is one. The
// lowest byte the test marks is always a command: only bytes above one can
// be marked wrongly.
unsigned beforeCommand(std::uint64_t v)
{
    std::uint64_t x = (v & (0xFD * ONES)) ^ (0xF0 * ONES);
    std::uint64_t marks = (x - ONES) & ~x & (0x80 * ONES);
    return marks == 0 ? 8 : static_cast<unsigned>(std::countr_zero(marks)) / 8;
}

}  // namespace

std::size_t expandPicture(std::span<const std::uint8_t> pic, std::span<std::uint8_t> out)
{
    const std::uint8_t* const in = pic.data();
    const std::size_t picLen = pic.size();
    const std::size_t room = out.size();
    std::size_t bufPos = 0;
    std::size_t written = 0;
    int mode = 0;  // 0: aligned; 1: shifted by one nibble
    std::uint8_t oldData = 0;

    // Puts out the logical bytes of v that come before its first command,
    // as one block (what the block puts past them is written over next);
    // true when all eight were plain.
    auto putPlain = [&](std::uint64_t v) {
        unsigned plain = beforeCommand(v);
        store8(out.data() + written, v);
        bufPos += plain;
        written += plain;
        if (plain > 0)
            oldData = in[bufPos - 1];
        return plain == 8;
    };

    while (bufPos < picLen && room - written >= 2) {
        // Eight logical bytes at a time up to the next command: in the
        // aligned state the input bytes themselves, in the shifted state the
        // low nibble of each input byte joined to the high nibble of the next.
        // One loop per state: a single loop that tests the state in it runs
        // at two thirds of the speed.
        if (mode == 0) {
            while (picLen - bufPos >= 8 && room - written >= 10) {
                if (!putPlain(le64(in + bufPos)))
                    break;
            }
        } else {
            while (picLen - bufPos >= 8 && room - written >= 10) {
                if (!putPlain(
                        ((le64(in + bufPos - 1) & (0x0F * ONES)) << 4) | ((le64(in + bufPos) & (0xF0 * ONES)) >> 4)))
                    break;
            }
        }
        if (bufPos >= picLen)
            break;

        // One logical byte, the way the format defines the step.
        std::uint8_t data = in[bufPos++];
        std::uint8_t outData =
            mode == 1 ? static_cast<std::uint8_t>(((data & 0xF0) >> 4) | ((oldData & 0x0F) << 4)) : data;
        out[written++] = outData;
        if (outData == 0xF0 || outData == 0xF2) {
            if (mode == 0) {
                // The argument is the high nibble of the next input byte. A
                // command in the last byte has no argument to take.
                if (bufPos >= picLen)
                    break;
                data = in[bufPos++];
                out[written++] = static_cast<std::uint8_t>((data & 0xF0) >> 4);
                mode = 1;
            } else {
                out[written++] = static_cast<std::uint8_t>(data & 0x0F);
                mode = 0;
            }
        }
        oldData = data;
    }
    return written;
}
