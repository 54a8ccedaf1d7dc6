// Fuzz target: any SOUND file. The WAV file is well formed, its length is
// the longest voice's (at most 10 minutes), and every sample is within the
// mix's reach. Past its first 64 KiB the writer stops the file, so that long
// sounds are checked by their header and count alone, and quickly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "sound/sound_notes.h"
#include "sound/sound_wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Up to 4 KiB: sounds of every shape whose samples stay few.
    if (size > 4096)
        size = 4096;
    const std::span<const std::uint8_t> sound(data, size);
    std::vector<std::uint8_t> file;
    const SoundWav wav = soundToWav(sound, [&](std::span<const std::uint8_t> piece) {
        file.insert(file.end(), piece.begin(), piece.end());
        return file.size() < 65536;
    });
    const Voices voices = readVoices(sound);
    unsigned long long ticks = 0;
    for (const std::vector<Note>& notes : voices.notes)
        if (!notes.empty() && notes.back().start + notes.back().duration > ticks)
            ticks = notes.back().start + notes.back().duration;
    const long long samples = static_cast<long long>(ticks > 36000 ? 36000 : ticks) * 735;
    auto le32 = [&](std::size_t at) {
        return static_cast<long long>(file[at] | file[at + 1] << 8 | file[at + 2] << 16) |
            static_cast<long long>(file[at + 3]) << 24;
    };
    const bool whole = file.size() == 44 + 2 * static_cast<std::size_t>(samples);
    if (wav.samples != samples || (!whole && !wav.stopped) || file.size() < 44 || le32(4) != 36 + 2 * samples ||
        le32(40) != 2 * samples || wav.damaged != (voices.damaged || ticks > 36000))
        std::abort();
    for (std::size_t i = 44; i < file.size(); i += 2) {
        const int value = static_cast<std::int16_t>(file[i] | file[i + 1] << 8);
        if (value > 32764 || value < -32764)
            std::abort();
    }
    return 0;
}
