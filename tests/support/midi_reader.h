// A small reader of Standard MIDI Files, for checking what kro-render writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kt {

struct MidiEvent {
    unsigned long long time = 0;      // absolute, in ticks
    std::vector<std::uint8_t> bytes;  // status and data, or FF, type, length and data
};

struct MidiFile {
    int format = -1;
    int division = 0;
    std::vector<std::vector<MidiEvent>> tracks;
};

// Reads a whole file strictly: the header, exactly the tracks it announces,
// every event complete with no running status, delta times of at most four
// bytes, each track ending with its end of track and nothing after it.
// False, with the reason in error, for anything else.
bool readMidi(const std::vector<std::uint8_t>& bytes, MidiFile& midi, std::string& error);

}  // namespace kt
