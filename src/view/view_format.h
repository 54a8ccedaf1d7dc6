// The VIEW resource: its header, loop and cel layout and the bits of a cel's
// third byte, for the renderer, the writer, the listing and the assembler
// alike. 16-bit values are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace view {

// The header: two bytes no interpreter reads, the number of loops, the
// description's offset (0 for none), then the loops' offsets.
constexpr std::size_t HEADER_SIZE = 5;
constexpr std::size_t LOOP_COUNT_AT = 2;
constexpr std::size_t DESCRIPTION_AT = 3;
constexpr std::size_t LOOP_TABLE_AT = 5;

// A loop: its number of cels, then their offsets from the loop's start.
// A cel: width, height, the third byte, then its rows.
constexpr std::size_t CEL_HEADER_SIZE = 3;

// The third byte: the transparent colour, the loop the cel is stored for
// (its home loop) and whether other loops show it mirrored.
constexpr int TRANSPARENT_COLOUR = 0x0F;
constexpr int HOME_SHIFT = 4;
constexpr int HOME_LOOP = 0x70;
constexpr int MIRRORED = 0x80;

// A row is runs of one colour, a byte each: the colour in the high nibble,
// 1 to 15 pixels in the low one; a 0 ends the row. The transparent pixels
// that end a row are left to the 0.
constexpr int LONGEST_RUN = 15;
constexpr std::uint8_t ROW_END = 0x00;

constexpr std::size_t LARGEST_VIEW = 65535;  // every offset is 16 bits

}  // namespace view
