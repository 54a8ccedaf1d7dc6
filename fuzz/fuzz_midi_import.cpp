// Fuzz target: a MIDI file made into a SOUND. A file is a sound or an
// error, never both; the sound is whole (no voice cut),
// and its MIDI, kro-render's own, comes back through the import as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "sound/sound_midi.h"
#include "sound/sound_midi_import.h"
#include "sound/sound_notes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Up to 64 KiB: files of many tracks and events.
    const std::span<const std::uint8_t> midi(data, size > 65536 ? 65536 : size);
    const ImportedSound sound = midiToSound(midi);
    if (!sound.error.empty()) {
        if (!sound.bytes.empty())
            std::abort();
        return 0;
    }
    if (readVoices(sound.bytes).damaged)
        std::abort();
    const SoundMidi own = soundToMidi(sound.bytes);
    const ImportedSound again = midiToSound(own.bytes);
    if (!again.error.empty() || soundToMidi(again.bytes).bytes != own.bytes)
        std::abort();
    return 0;
}
