// A MIDI file made into a SOUND: kro-render's own MIDI of a sound comes
// back as a sound whose MIDI is that file again; other files give the notes
// the rules say; a cut or foreign file gives the offset of its first bad
// byte.
#include <gtest/gtest.h>

#include <random>

#include "art.h"
#include "game_writer.h"
#include "kro_runner.h"
#include "large_game.h"
#include "sound/sound_midi.h"
#include "sound/sound_midi_import.h"
#include "sound/sound_notes.h"
#include "sound/sound_write.h"

namespace {

using gw::Bytes;

void expectSameMidi(const Bytes& sound, const std::string& what)
{
    const SoundMidi midi = soundToMidi(sound);
    const ImportedSound back = midiToSound(midi.bytes);
    ASSERT_EQ(back.error, "") << what;
    EXPECT_EQ(back.dropped + back.cut + back.moved, 0) << what;
    EXPECT_TRUE(soundToMidi(back.bytes).bytes == midi.bytes) << what;
}

TEST(MidiImport, KroRendersOwnMidiComesBackTheSame)
{
    for (const Bytes& sound : gw::sounds())
        expectSameMidi(sound, "the demo's sound");
    std::mt19937 draw(21);
    for (int n = 0; n < 60; n++) {
        std::array<std::vector<SoundNote>, 4> voices;
        for (std::size_t v = 0; v < 4; v++)
            for (int k = static_cast<int>(draw() % 40); k > 0; k--) {
                SoundNote note;
                note.duration = draw() % 5 == 0 ? draw() % 65535 : draw() % 30;
                note.divider = static_cast<int>(draw() % 1024);
                note.noise = static_cast<std::uint8_t>(draw() % 8);
                note.attenuation = static_cast<int>(draw() % 16);
                voices[v].push_back(note);
            }
        expectSameMidi(writeSound(voices), "random sound " + std::to_string(n));
    }
    // Every divider, one note each.
    std::array<std::vector<SoundNote>, 4> every;
    for (int d = 0; d < 1024; d++)
        every[static_cast<std::size_t>(d % 3)].push_back({3, d, 0, 0});
    expectSameMidi(writeSound(every), "every divider");
}

TEST(MidiImport, TheBenchmarkGamesSounds)
{
    kt::TempDir dir;
    gw::writeFiles(dir.path, bench::largeGame(256));
    ASSERT_EQ(kt::runKro(dir.path, {"-s", "ALL"}).status, 0);
    int sounds = 0;
    for (auto& [name, bytes] : kt::readTree(dir.path / "SOUND")) {
        expectSameMidi(bytes, name);
        sounds++;
    }
    EXPECT_EQ(sounds, 250);
}

// A MIDI file as another editor writes one.
struct MidiWriter {
    Bytes track;
    void delta(unsigned value)
    {
        Bytes bytes = {static_cast<std::uint8_t>(value & 0x7F)};
        while (value >>= 7)
            bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
        track.insert(track.end(), bytes.begin(), bytes.end());
    }
    void event(unsigned time, Bytes bytes)
    {
        delta(time);
        track.insert(track.end(), bytes.begin(), bytes.end());
    }
    Bytes file(unsigned format, unsigned division, const std::vector<Bytes>& tracks)
    {
        Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(format), 0,
            static_cast<std::uint8_t>(tracks.size()), static_cast<std::uint8_t>(division >> 8),
            static_cast<std::uint8_t>(division)};
        for (const Bytes& t : tracks) {
            out.insert(out.end(),
                {'M', 'T', 'r', 'k', 0, 0, static_cast<std::uint8_t>(t.size() >> 8),
                    static_cast<std::uint8_t>(t.size())});
            out.insert(out.end(), t.begin(), t.end());
        }
        return out;
    }
};

TEST(MidiImport, AnEditorsFileGivesTheNotesTheRulesSay)
{
    // Format 0, 96 ticks a quarter note at 120 a minute (a quarter note is
    // 30 ticks of 1/60 s), then 60 a minute from tick 192: a chord of four
    // (the lowest dropped), a note below A2 (moved up), a drum, running
    // status.
    MidiWriter w;
    w.event(0, {0x90, 60, 100});  // C4
    w.event(0, {64, 100});        // running status: E4
    w.event(0, {67, 100});        // G4
    w.event(0, {0x90, 48, 100});  // C3, the lowest: dropped
    w.event(0, {0x99, 38, 127});  // a drum
    w.event(96, {0x89, 38, 0});
    w.event(0, {0x80, 60, 0});
    w.event(0, {0x80, 64, 0});
    w.event(0, {0x80, 67, 0});
    w.event(0, {0x80, 48, 0});
    w.event(96, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40});  // 60 a minute
    w.event(0, {0x90, 33, 127});                        // A1: below the chip
    w.event(96, {0x80, 33, 0});
    w.event(0, {0xFF, 0x2F, 0x00});
    w.track.insert(w.track.begin(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 120 a minute
    const ImportedSound sound = midiToSound(w.file(0, 96, {w.track}));
    ASSERT_EQ(sound.error, "");
    EXPECT_EQ(sound.dropped, 1);
    EXPECT_EQ(sound.moved, 1);
    const Voices voices = readVoices(sound.bytes);
    ASSERT_FALSE(voices.notes[0].empty());
    std::vector<int> keys;
    for (std::size_t v = 0; v < 3; v++)
        for (const Note& note : voices.notes[v])
            if (note.attenuation < 15)
                keys.push_back(note.divider);
    // C4, E4, G4 at their dividers, for 30 ticks; then A2 for 60.
    EXPECT_EQ(voices.notes[0][0].duration, 30u);
    EXPECT_EQ(voices.notes[0][0].attenuation, 3) << "velocity 100";
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<int>{285, 339, 428, 1017}));
    ASSERT_FALSE(voices.notes[3].empty());
    EXPECT_EQ(voices.notes[3][0].duration, 30u);
    EXPECT_EQ(voices.notes[3][0].noise & 0x04, 0x04) << "white";
    unsigned long long a2 = 0;
    for (const Note& note : voices.notes[0])
        if (note.divider == 1017)
            a2 = note.duration;
    EXPECT_EQ(a2, 60u) << "96 ticks at 60 a minute";

    // Two channels, one note at a time each: a voice each, in channel
    // order, whichever the file gives first.
    MidiWriter two;
    two.event(0, {0x92, 72, 127});
    two.event(0, {0x90, 60, 127});
    two.event(30, {0x82, 72, 0});
    two.event(0, {0x80, 60, 0});
    two.event(0, {0xFF, 0x2F, 0x00});
    const ImportedSound parts = midiToSound(two.file(0, 30, {two.track}));
    ASSERT_EQ(parts.error, "");
    const Voices byChannel = readVoices(parts.bytes);
    EXPECT_EQ(byChannel.notes[0].at(0).divider, 428) << "channel 0, C4";
    EXPECT_EQ(byChannel.notes[1].at(0).divider, 214) << "channel 2, C5";

    // SMPTE: 25 frames of 40 ticks a second.
    MidiWriter smpte;
    smpte.event(0, {0x90, 69, 127});
    smpte.event(1000, {0x80, 69, 0});
    smpte.event(0, {0xFF, 0x2F, 0x00});
    const ImportedSound timed = midiToSound(smpte.file(0, 0xE728, {smpte.track}));
    ASSERT_EQ(timed.error, "");
    EXPECT_EQ(readVoices(timed.bytes).notes[0].at(0).duration, 60u) << "1000 ticks of 1/1000 s";
}

TEST(MidiImport, ACutOrForeignFileNamesItsFirstBadByte)
{
    const Bytes midi = soundToMidi(gw::sounds()[1]).bytes;
    struct Case {
        Bytes bytes;
        const char* error;
    };
    const std::vector<Case> cases = {
        {gw::bytesOf("RIFF....WAVEfmt "), "byte 0: not a MIDI file: no MThd"},
        {Bytes(midi.begin(), midi.begin() + 10), "byte 10: the file is cut short here"},
        {Bytes(midi.begin(), midi.begin() + 40), "byte 40: the file is cut short here"},
        {Bytes(midi.begin(), midi.begin() + 60), "byte 60: the file is cut short inside track 2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(midiToSound(c.bytes).error, c.error);

    kt::TempDir dir;
    gw::writeFiles(dir.path, {{"TUNE.mid", midi}, {"CUT.mid", Bytes(midi.begin(), midi.begin() + 60)}});
    const kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "TUNE.mid", "CUT.mid"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Rendering TUNE.mid... Done.\nRendering CUT.mid... Error.\n");
    EXPECT_EQ(result.err, "kro-render: CUT.mid: byte 60: the file is cut short inside track 2\n");
    const gw::Files files = kt::readTree(dir.path);
    EXPECT_TRUE(soundToMidi(files.at("TUNE")).bytes == midi);
    EXPECT_EQ(files.count("CUT"), 0u);
}

}  // namespace
