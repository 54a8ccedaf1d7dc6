// The SOUND resource of the PC form: four voice offsets, then each voice's
// five-byte notes ended by FF FF; for the reader, the writer, the listing
// and the assembler alike. 16-bit values are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sound {

constexpr std::size_t HEADER_SIZE = 8;  // four voice offsets
constexpr std::size_t NOTE_SIZE = 5;
constexpr unsigned VOICE_END = 0xFFFF;  // a duration that ends the voice

// A note: its duration (two bytes), then a tone's divider, ten bits, in the
// low six bits of byte 2 (high part) and the low nibble of byte 3; a noise
// note's kind and rate in bits 0-2 of byte 3; the attenuation in the low
// nibble of byte 4. The other bits no reader uses: the register bits.
constexpr int DIVIDER_HIGH = 0x3F;
constexpr int DIVIDER_LOW = 0x0F;
constexpr int WHITE_NOISE = 0x04;
constexpr int NOISE_RATE = 0x03;
constexpr int NOISE_BITS = WHITE_NOISE | NOISE_RATE;
constexpr int ATTENUATION = 0x0F;
constexpr int SILENT = 15;

// The register bits of the usual note, as kro's writer sets them: a tone's
// byte 3 0x80 and byte 4 0x90 above the fields, a noise note's byte 4 0x90.
constexpr std::uint8_t TONE_BYTE3 = 0x80;
constexpr std::uint8_t TONE_BYTE4 = 0x90;
constexpr std::uint8_t NOISE_BYTE4 = 0x90;

constexpr double TONE_CLOCK = 111860.0;  // Hz: a divider d sounds at TONE_CLOCK / d

}  // namespace sound
