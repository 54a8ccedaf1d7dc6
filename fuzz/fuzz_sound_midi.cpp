// Fuzz target: any SOUND file. The MIDI file parses, and its notes are the
// sounding notes of the voices, counted here from the bytes themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "midi_reader.h"
#include "sound/sound_midi.h"

namespace {

// The notes of one voice that sound: duration above 0, not silent, and for
// a tone a divider above 0.
std::size_t soundingNotes(const std::uint8_t* data, std::size_t size, int voice)
{
    if (static_cast<std::size_t>(2 * voice + 2) > size)
        return 0;
    std::size_t count = 0;
    for (std::size_t pos = data[2 * voice] | data[2 * voice + 1] << 8; pos + 5 <= size; pos += 5) {
        unsigned duration = data[pos] | data[pos + 1] << 8;
        if (duration == 0xFFFF)
            break;
        bool silent = (data[pos + 4] & 0x0F) == 15;
        bool noDivider = voice < 3 && ((data[pos + 2] & 0x3F) << 4) + (data[pos + 3] & 0x0F) == 0;
        if (duration > 0 && !silent && !noDivider)
            count++;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SoundMidi midi = soundToMidi(std::span(data, size));
    kt::MidiFile file;
    std::string error;
    if (!kt::readMidi(midi.bytes, file, error) || file.tracks.size() != 5)
        std::abort();
    for (int voice = 0; voice < 4; voice++) {
        std::size_t on = 0;
        std::size_t off = 0;
        for (const kt::MidiEvent& event : file.tracks[static_cast<std::size_t>(voice) + 1]) {
            on += (event.bytes[0] & 0xF0) == 0x90;
            off += (event.bytes[0] & 0xF0) == 0x80;
        }
        if (on != off || on != soundingNotes(data, size, voice))
            std::abort();
    }
    return 0;
}
