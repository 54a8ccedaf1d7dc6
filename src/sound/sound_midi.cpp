// A SOUND file as a Standard MIDI File: the notes of its voices as note-on
// and note-off events, one MIDI tick per tick of 1/60 second.
#include "sound/sound_midi.h"

#include <algorithm>
#include <cmath>

#include "sound/sound_notes.h"

namespace {

constexpr std::uint8_t PERCUSSION_CHANNEL = 9;
constexpr std::uint8_t SQUARE_LEAD = 0x50;
constexpr std::uint8_t WHITE_NOISE_KEY = 38;
constexpr std::uint8_t PERIODIC_NOISE_KEY = 35;
constexpr std::uint32_t LONGEST_DELTA = 0x0FFFFFFF;
constexpr double CLOCK = 111860.0;  // the tone generator's clock over 32

void put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

// A variable-length quantity: seven bits a byte, most significant first,
// bit 7 set on all but the last.
void putDelta(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t bytes[4];
    int count = 0;
    do {
        bytes[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0 && count < 4);
    for (int i = count - 1; i >= 0; i--)
        out.push_back(static_cast<std::uint8_t>(bytes[i] | (i > 0 ? 0x80 : 0)));
}

struct Track {
    std::vector<std::uint8_t> events;
    unsigned long long lastTime = 0;  // the time of the last event written
    bool& damaged;

    void at(unsigned long long time)
    {
        unsigned long long delta = time - lastTime;
        if (delta > LONGEST_DELTA) {
            delta = LONGEST_DELTA;
            damaged = true;
        }
        putDelta(events, static_cast<std::uint32_t>(delta));
        lastTime = time;
    }
    void event(unsigned long long time, std::initializer_list<std::uint8_t> bytes)
    {
        at(time);
        events.insert(events.end(), bytes);
    }
};

// The velocity of an attenuation below 15.
std::uint8_t velocity(int attenuation)
{
    return static_cast<std::uint8_t>(std::lround(127.0 * (15 - attenuation) / 15));
}

// The key of a tone divider above 0.
std::uint8_t toneKey(int divider)
{
    double frequency = CLOCK / divider;
    long key = std::lround(69 + 12 * std::log2(frequency / 440.0));
    return static_cast<std::uint8_t>(std::clamp(key, 0L, 127L));
}

// One voice's track: its notes as note-on and note-off events.
std::vector<std::uint8_t> voiceTrack(const std::vector<Note>& notes, int voice, bool& damaged)
{
    Track track{{}, 0, damaged};
    const std::uint8_t channel = voice == NOISE_VOICE ? PERCUSSION_CHANNEL : static_cast<std::uint8_t>(voice);
    if (voice != NOISE_VOICE)
        track.event(0, {static_cast<std::uint8_t>(0xC0 | channel), SQUARE_LEAD});
    unsigned long long end = 0;
    for (const Note& note : notes) {
        std::uint8_t key = 0;
        bool sounds = false;
        if (voice == NOISE_VOICE) {
            sounds = note.attenuation < 15;
            key = (note.noise & 0x04) ? WHITE_NOISE_KEY : PERIODIC_NOISE_KEY;
        } else {
            sounds = note.attenuation < 15 && note.divider > 0;
            if (sounds)
                key = toneKey(note.divider);
        }
        if (sounds && note.duration > 0) {
            track.event(note.start, {static_cast<std::uint8_t>(0x90 | channel), key, velocity(note.attenuation)});
            track.event(note.start + note.duration, {static_cast<std::uint8_t>(0x80 | channel), key, 0x00});
        }
        end = note.start + note.duration;
    }
    track.event(end, {0xFF, 0x2F, 0x00});
    return track.events;
}

void putTag(std::vector<std::uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<std::uint8_t>(tag[i]));
}

void putTrack(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& events)
{
    putTag(out, "MTrk");
    put32(out, static_cast<std::uint32_t>(events.size()));
    out.insert(out.end(), events.begin(), events.end());
}

}  // namespace

SoundMidi soundToMidi(std::span<const std::uint8_t> sound)
{
    SoundMidi midi;
    std::vector<std::uint8_t>& out = midi.bytes;
    // The header: format 1, five tracks, 60 ticks per quarter note.
    putTag(out, "MThd");
    put32(out, 6);
    put16(out, 1);
    put16(out, 1 + VOICES);
    put16(out, 60);
    // The tempo: 1,000,000 microseconds per quarter note, so one tick is 1/60 s.
    putTrack(out, {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00, 0xFF, 0x2F, 0x00});
    const Voices voices = readVoices(sound);
    midi.damaged = voices.damaged;
    for (int voice = 0; voice < VOICES; voice++)
        putTrack(out, voiceTrack(voices.notes[static_cast<std::size_t>(voice)], voice, midi.damaged));
    return midi;
}
