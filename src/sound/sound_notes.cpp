// SOUND: the notes of its four voices.
#include "sound/sound_notes.h"

#include "common/bytes.h"

namespace {

// Walks each voice from its offset to its end mark or the end of the file, turning durations into
// running start times; damage in one voice leaves the others readable.
constexpr std::size_t NOTE_SIZE = 5;

}  // namespace

Voices readVoices(std::span<const std::uint8_t> sound)
{
    Voices voices;
    const std::size_t size = sound.size();
    for (int voice = 0; voice < VOICES; voice++) {
        const std::size_t offsetAt = 2 * static_cast<std::size_t>(voice);
        if (offsetAt + 2 > size) {
            voices.damaged = true;
            continue;
        }
        std::size_t pos = le16(sound, offsetAt);
        // The voice then stays empty, as the loop below never runs.
        if (pos >= size)
            voices.damaged = true;
        unsigned long long time = 0;
        std::vector<Note>& notes = voices.notes[static_cast<std::size_t>(voice)];
        for (; pos < size; pos += NOTE_SIZE) {
            const std::size_t left = size - pos;
            if (left < NOTE_SIZE) {
                // A cut note, unless what is left is the end mark.
                if (!(left >= 2 && le16(sound, pos) == 0xFFFF))
                    voices.damaged = true;
                break;
            }
            const unsigned duration = le16(sound, pos);
            if (duration == 0xFFFF)
                break;
            Note note;
            note.start = time;
            note.duration = duration;
            // Bytes 0x15 and 0x8C give (0x15 << 4) + 0x0C = 348; the high nibble of byte 3 is
            // masked off.
            note.divider = ((sound[pos + 2] & 0x3F) << 4) + (sound[pos + 3] & 0x0F);
            note.noise = sound[pos + 3];
            note.attenuation = sound[pos + 4] & 0x0F;
            notes.push_back(note);
            // Silent notes advance the time too, so later notes keep their place.
            time += duration;
        }
    }
    return voices;
}
