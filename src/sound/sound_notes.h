// SOUND: the notes of its four voices.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

constexpr int VOICES = 4;
constexpr int NOISE_VOICE = 3;  // voices 0 to 2 are tones

struct Note {
    unsigned long long start = 0;  // the tick it starts at, in ticks of 1/60 s from the start of the sound
    unsigned duration = 0;         // in ticks; 0 takes no time
    int divider = 0;               // a tone's frequency divider: 10 bits, 0 to 1023
    std::uint8_t noise = 0;        // a noise note's byte 3: bit 2 set for white noise, bits 0-1 the rate
    int attenuation = 0;           // 0 (loudest) to 15 (silent), in steps of 2 dB
};

struct Voices {
    std::array<std::vector<Note>, VOICES> notes;
    bool damaged = false;  // a voice offset outside the file, or a cut note
};

// The file opens with four two-byte offsets, one per voice. A voice is a run
// of five-byte notes: the duration (two bytes, 0xFFFF ends the voice), the
// divider in the low six bits of byte 2 (high part) and the low nibble of
// byte 3, the noise settings in byte 3, the attenuation in the low nibble of
// byte 4. A voice also ends at the end of the file; a note cut there (other
// than the two bytes of the end mark) marks the sound damaged. Never fails.
Voices readVoices(std::span<const std::uint8_t> sound);
