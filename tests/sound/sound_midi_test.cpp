// Sounds to MIDI: the files read back by a strict reader, and every rule of
// the mapping.
#include <gtest/gtest.h>

#include "game_writer.h"
#include "midi_reader.h"
#include "sound/sound_midi.h"

namespace {

using gw::Bytes;

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

kt::MidiFile read(const Bytes& sound, bool expectDamaged = false)
{
    SoundMidi midi = soundToMidi(sound);
    EXPECT_EQ(midi.damaged, expectDamaged);
    kt::MidiFile file;
    std::string error;
    EXPECT_TRUE(kt::readMidi(midi.bytes, file, error)) << error;
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.division, 60);
    EXPECT_EQ(file.tracks.size(), 5u);
    file.tracks.resize(5);
    return file;
}

using Events = std::vector<std::pair<unsigned long long, Bytes>>;

Events events(const std::vector<kt::MidiEvent>& track)
{
    Events out;
    for (const kt::MidiEvent& e : track)
        out.push_back({e.time, e.bytes});
    return out;
}

const Bytes END = {0xFF, 0x2F, 0x00};
const Bytes PROGRAM0 = {0xC0, 0x50};

TEST(SoundMidi, TempoTrackAndEmptyVoices)
{
    kt::MidiFile midi = read(gw::makeSound({}));
    EXPECT_EQ(events(midi.tracks[0]), (Events{{0, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}}, {0, END}}));
    EXPECT_EQ(events(midi.tracks[1]), (Events{{0, PROGRAM0}, {0, END}}));
    EXPECT_EQ(events(midi.tracks[3]), (Events{{0, {0xC2, 0x50}}, {0, END}}));
    EXPECT_EQ(events(midi.tracks[4]), (Events{{0, END}})) << "the noise voice has no program";
}

TEST(SoundMidi, KeysFromDividers)
{
    // 111860 / divider Hz as a real number: divider 49 is 2282.86 Hz, key 98,
    // where 2282 Hz would be 97.
    struct Case {
        unsigned divider;
        std::uint8_t key;
    };
    for (Case c : {Case{1, 127}, Case{254, 69}, Case{1023, 45}, Case{49, 98}, Case{55, 96}, Case{98, 86}}) {
        SCOPED_TRACE(c.divider);
        kt::MidiFile midi = read(gw::makeSound({gw::toneNote(10, c.divider, 0)}));
        EXPECT_EQ(events(midi.tracks[1]),
            (Events{{0, PROGRAM0}, {0, {0x90, c.key, 127}}, {10, {0x80, c.key, 0}}, {10, END}}));
    }
}

TEST(SoundMidi, VelocitiesRestsAndBackToBackNotes)
{
    // Attenuation 0, 14 and 15 (a rest), a divider of 0 (a rest), a note of
    // no duration, then the same key twice: its note-off before the next
    // note-on at one time.
    Bytes voice = gw::toneNote(5, 254, 0) + gw::toneNote(5, 254, 14) + gw::toneNote(5, 254, 15) +
        gw::toneNote(5, 0, 3) + gw::toneNote(0, 254, 0) + gw::toneNote(4, 254, 7) + gw::toneNote(4, 254, 7);
    kt::MidiFile midi = read(gw::makeSound({voice}));
    EXPECT_EQ(events(midi.tracks[1]),
        (Events{{0, PROGRAM0}, {0, {0x90, 69, 127}}, {5, {0x80, 69, 0}}, {5, {0x90, 69, 8}}, {10, {0x80, 69, 0}},
            {20, {0x90, 69, 68}}, {24, {0x80, 69, 0}}, {24, {0x90, 69, 68}}, {28, {0x80, 69, 0}}, {28, END}}));
}

TEST(SoundMidi, VoicesOnTheirChannelsAndNoise)
{
    const Bytes white = {3, 0, 0, 0x04, 0x90};
    const Bytes periodic = {3, 0, 0, 0x00, 0x95};
    const Bytes silent = {3, 0, 0, 0x04, 0x9F};
    kt::MidiFile midi = read(gw::makeSound(
        {gw::toneNote(2, 254, 0), gw::toneNote(2, 339, 0) + gw::toneNote(6, 339, 0), {}, white + periodic + silent}));
    EXPECT_EQ(events(midi.tracks[2]),
        (Events{{0, {0xC1, 0x50}}, {0, {0x91, 64, 127}}, {2, {0x81, 64, 0}}, {2, {0x91, 64, 127}}, {8, {0x81, 64, 0}},
            {8, END}}));
    EXPECT_EQ(events(midi.tracks[4]),
        (Events{{0, {0x99, 38, 127}}, {3, {0x89, 38, 0}}, {3, {0x99, 35, 85}}, {6, {0x89, 35, 0}}, {9, END}}));
}

TEST(SoundMidi, DeltaTimesAtEveryLength)
{
    // Rests of 127, 128, 16383 and 16384 ticks before notes: deltas of one,
    // two, two and three bytes, as written.
    Bytes voice = gw::toneNote(127, 0, 15) + gw::toneNote(1, 254, 0) + gw::toneNote(128, 0, 15) +
        gw::toneNote(1, 254, 0) + gw::toneNote(16383, 0, 15) + gw::toneNote(1, 254, 0) + gw::toneNote(16384, 0, 15) +
        gw::toneNote(1, 254, 0);
    SoundMidi midi = soundToMidi(gw::makeSound({voice}));
    const Bytes on = {0x90, 69, 127};
    const Bytes off = {0x01, 0x80, 69, 0};
    const Bytes expectedTrack = Bytes{0x00, 0xC0, 0x50} + Bytes{0x7F} + on + off + Bytes{0x81, 0x00} + on + off +
        Bytes{0xFF, 0x7F} + on + off + Bytes{0x81, 0x80, 0x00} + on + off + Bytes{0x00, 0xFF, 0x2F, 0x00};
    // The second track's bytes follow the tempo track (8 + 6 header, 8 + 11).
    const std::size_t start = 14 + 8 + 11 + 8;
    ASSERT_GE(midi.bytes.size(), start + expectedTrack.size());
    EXPECT_EQ(Bytes(midi.bytes.begin() + start, midi.bytes.begin() + static_cast<long>(start + expectedTrack.size())),
        expectedTrack);
    read(gw::makeSound({voice}));
}

TEST(SoundMidi, DamagedSounds)
{
    // Shorter than its offsets; an offset past the end; a cut note; a delta
    // longer than MIDI holds.
    read({0x08, 0x00, 0x08}, true);
    Bytes pastEnd = gw::makeSound({});
    pastEnd[2] = 0xF0;
    read(pastEnd, true);
    Bytes cut = gw::makeSound({gw::toneNote(5, 254, 0)});
    cut.resize(8 + 5 + 3);
    read(cut, true);
    Bytes longRest;
    for (int i = 0; i < 4100; i++)
        longRest = longRest + gw::toneNote(65534, 0, 15);
    kt::MidiFile midi = read(gw::makeSound({longRest + gw::toneNote(1, 254, 0)}), true);
    ASSERT_EQ(midi.tracks[1].size(), 4u);
    EXPECT_EQ(midi.tracks[1][1].time, 0x0FFFFFFFu) << "the delta is cut";
    EXPECT_EQ(midi.tracks[1][2].time, 0x0FFFFFFFu + 1) << "the next delta counts from the note-on's own time";
}

}  // namespace
