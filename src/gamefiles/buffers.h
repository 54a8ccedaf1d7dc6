// The program-wide state shared by extraction and the decoders.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/picture.h"

// The length fields of a volume record are 16 bits wide.
constexpr std::size_t MAX_RECORD_LENGTH = 65535;

// The LZW expander tests the output length only before each code, so the last
// string it writes may run past the expanded length by up to one string
// (at most the decode stack's 4000 bytes). The picture expander writes at
// most half a byte more per input byte. outputBuf holds the larger of the two.
constexpr std::size_t LZW_OVERRUN = 4000;
constexpr std::size_t PICTURE_OUTPUT_MAX = expandedPictureBound(MAX_RECORD_LENGTH);
constexpr std::size_t OUTPUT_BUF_SIZE =
    PICTURE_OUTPUT_MAX > MAX_RECORD_LENGTH + LZW_OVERRUN ? PICTURE_OUTPUT_MAX : MAX_RECORD_LENGTH + LZW_OVERRUN;

// The stored bytes of the current record.
extern std::array<std::uint8_t, MAX_RECORD_LENGTH> sierraBuf;
// The expanded bytes of the current record.
extern std::array<std::uint8_t, OUTPUT_BUF_SIZE> outputBuf;

// Set by the command line when the option ends in "2": LZW-expanded records
// then go through the logic message conversion.
extern int V2CONV;
