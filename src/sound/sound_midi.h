// A SOUND file as a Standard MIDI File.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct SoundMidi {
    std::vector<std::uint8_t> bytes;  // the whole MIDI file
    bool damaged = false;             // a voice offset outside the file, a cut note, a delta cut short
};

// The four voices of the PC form (three tones and a noise voice, notes of
// five bytes, durations in 1/60 s) as a MIDI file of format 1: a tempo
// track, then a track per voice, one tick per tick of the sound. Never
// fails: what cannot be read is left out and marks the sound damaged.
SoundMidi soundToMidi(std::span<const std::uint8_t> sound);
