// A SOUND file as the game's sound chip played it, in a WAV file.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

struct SoundWav {
    long long samples = 0;  // the samples written after the header
    bool damaged = false;   // as the notes are, or cut at 10 minutes
    bool stopped = false;   // the writer asked for no more
};

// Takes the WAV file in pieces of about 64 KiB, header first; false stops it.
using WavWriter = std::function<bool(std::span<const std::uint8_t> piece)>;

// The four voices through a model of the chip: three square-wave tone
// generators and a noise generator with its 15-bit shift register, on a
// clock of 3,579,545 Hz that changes the outputs every 16 clocks (a step),
// levels of 8,191 x 10^(-a/10) for attenuation a (15: silent), mixed and
// brought down to 44,100 samples a second by taking each sample as the mean
// of the mix over its time. The length is that of the longest voice, at most
// 10 minutes. Written as a canonical 44-byte RIFF WAVE header and 16-bit
// mono samples, in pieces, so that a sound of any length needs little
// memory. Never fails on damaged input.
SoundWav soundToWav(std::span<const std::uint8_t> sound, const WavWriter& write);
