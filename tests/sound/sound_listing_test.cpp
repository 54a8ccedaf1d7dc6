// The sound listing and its assembler: every file lists and assembles back
// to its bytes, the notes a person reads and edits, and every problem of a
// listing is a line.
#include <gtest/gtest.h>

#include <random>

#include "art.h"
#include "game_writer.h"
#include "kro_runner.h"
#include "large_game.h"
#include "sound/sound_listing.h"
#include "sound/sound_notes.h"
#include "sound/sound_write.h"

namespace {

using gw::Bytes;

// Sounds are turned into listing text and assembled back, and the bytes must come out identical,
// whether the sound is well formed, damaged or plain random data. The round trip lists the sound,
// checks that the text is recognised as a listing, assembles it and compares; a sound marked
// structured must also list without the phrase " as they stand". Other tests fix the exact text of
// a listing, the effect of editing it by hand and the message and line number for each kind of
// mistake. The last one runs the same two directions through the kro-render program on files.
void expectRoundTrip(const Bytes& sound, const std::string& what, bool structured = false)
{
    const SoundListing listing = listSound(sound, "SOUND.2");
    ASSERT_TRUE(isSoundListing(listing.text)) << what;
    const AssembledSound back = assembleSound(listing.text);
    // Reports the first problem with the full listing and stops here, since a comparison of bytes
    // would only add a second failure for the same cause.
    if (!back.problems.empty()) {
        ADD_FAILURE() << what << ": line " << back.problems.front().line << ": " << back.problems.front().reason << "\n"
                      << listing.text;
        return;
    }
    EXPECT_TRUE(back.bytes == sound) << what << "\n" << listing.text;
    if (structured) {
        EXPECT_EQ(listing.text.find(" as they stand"), std::string::npos) << what << "\n" << listing.text;
    }
}

// Four voices of random notes, through the product's writer.
Bytes randomSound(std::uint32_t seed)
{
    // The standard fixes the sequence mt19937 gives for a seed, so a seed named in a failure
    // message rebuilds the same sound on any platform.
    std::mt19937 draw(seed);
    std::array<std::vector<SoundNote>, 4> voices;
    for (std::size_t v = 0; v < 4; v++)
        for (int n = static_cast<int>(draw() % 30); n > 0; n--) {
            SoundNote note;
            // One note in four, on average, gets a duration from the whole range. The modulus
            // keeps it at 65534 or less, because 65535 would be the bytes FF FF, which end a
            // voice.
            note.duration = draw() % 4 == 0 ? draw() % 65535 : draw() % 40;
            note.divider = static_cast<int>(draw() % 1024);
            note.noise = static_cast<std::uint8_t>(draw() % 8);
            note.attenuation = static_cast<int>(draw() % 16);
            if (v == 3)
                note.registers = {0x00, 0x00, 0x90};
            voices[v].push_back(note);
        }
    return writeSound(voices);
}

// Sounds from the writer and the demo must list as structured. Random and damaged bytes only have
// to survive the round trip, in whatever form the listing takes.
TEST(SoundListing, EverySoundComesBackByteForByte)
{
    for (std::uint32_t seed = 0; seed < 60; seed++)
        expectRoundTrip(randomSound(seed), "the writer's sound " + std::to_string(seed), true);
    for (const Bytes& sound : gw::sounds())
        expectRoundTrip(sound, "the demo's sound", true);
    std::mt19937 draw(13);
    for (int n = 0; n < 400; n++) {
        // Lengths run from 0 to 119, so some inputs can be shorter than the eight-byte header.
        Bytes bytes(draw() % 120);
        // Odd rounds use any byte value. Even rounds stay below 24, which makes small header
        // offsets, the kind that point inside so short a buffer, more likely.
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(n % 2 ? draw() : draw() % 24);
        expectRoundTrip(bytes, "random bytes " + std::to_string(n));
        // Seeds from 2000 up, so the sounds damaged here are not the ones from seeds 0 to 59
        // above.
        Bytes sound = randomSound(2000 + static_cast<std::uint32_t>(n));
        // The three draws may hit the same byte or put back its old value, so a sound can come
        // through with less damage than three changed bytes.
        for (int k = 0; k < 3; k++)
            sound[draw() % sound.size()] = static_cast<std::uint8_t>(draw());
        expectRoundTrip(sound, "a damaged sound " + std::to_string(n));
    }
    // The header is four offsets, low byte first: 08 00 0A 00 0C 00 0E 00 places the voices at 8,
    // 10, 12 and 14, each here just an FF FF. In the overlapping case voice 1 starts at 10, inside
    // the five-byte note that voice 0 has at 8, and voices 2 and 3 start at 15, exactly the end of
    // the file.
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"a header cut short", gw::hex("08 00 0A")},
        {"four empty voices", gw::hex("08 00 0A 00 0C 00 0E 00 FF FF FF FF FF FF FF FF")},
        {"voices in another order", gw::hex("0E 00 0C 00 0A 00 08 00 FF FF FF FF FF FF FF FF")},
        {"voices that share their notes", gw::hex("08 00 08 00 08 00 0F 00 0A 00 2A 8E 92 FF FF FF FF")},
        {"voices that overlap", gw::hex("08 00 0A 00 0F 00 0F 00 0A 00 2A 8E 92 FF FF")},
        {"bytes between and after", gw::hex("08 00 0A 00 0D 00 0F 00 FF FF 77 FF FF FF FF FF FF 99")},
        {"a cut note", gw::hex("08 00 0A 00 0C 00 0E 00 FF FF FF FF FF FF 05 00 01")},
        {"a voice at the end", gw::hex("08 00 0A 00 0C 00 0E 00 FF FF FF FF FF FF")},
        {"an offset past the end", gw::hex("08 00 0A 00 0C 00 40 00 FF FF FF FF FF FF")},
        {"unused bits set", gw::hex("08 00 0D 00 0F 00 11 00 05 00 C1 F3 FA FF FF FF FF FF FF")},
    };
    for (const auto& [what, bytes] : cases)
        expectRoundTrip(bytes, what);
}

TEST(SoundListing, TheBenchmarkGamesSounds)
{
    kt::TempDir dir;
    gw::writeFiles(dir.path, bench::largeGame(256));
    // The sounds are read from the SOUND directory this run extracts, so nothing after it would
    // mean anything if it failed.
    ASSERT_EQ(kt::runKro(dir.path, {"-s", "ALL"}).status, 0);
    int sounds = 0;
    for (auto& [name, bytes] : kt::readTree(dir.path / "SOUND")) {
        expectRoundTrip(bytes, name);
        sounds++;
    }
    // Without the count, an extraction that wrote no sounds would pass, as the loop would have
    // nothing to check.
    EXPECT_EQ(sounds, 250);
}

TEST(SoundListing, TheNotesAPersonReads)
{
    std::array<std::vector<SoundNote>, 4> voices;
    // The fields are duration, divider, noise and attenuation. Durations count sixtieths of a
    // second: 12 + 30 + 20 = 62 ticks, which the heading shows as 1.0 s.
    voices[0] = {{12, 254, 0, 0}, {30, 430, 0, 4}, {20, 0, 0, 15}};
    // Noise 0x07 is the white bit, 4, plus rate 3, hence "white 3" in the listing, followed by
    // attenuation 9.
    voices[3] = {{10, 0, 0x07, 9, {0x00, 0x00, 0x90}}};
    const Bytes sound = writeSound(voices);
    const SoundListing listing = listSound(sound, "SOUND.2");
    // A tone whose divider is exactly the one its name stands for is listed by name alone, as A4
    // is for 254. Divider 430 is near C4 but not its own value, so it is written C4=430; the bare
    // name would assemble to different bytes. Voices without notes still get their voice and end
    // lines.
    EXPECT_EQ(listing.text,
        "// SOUND.2: 1 tone voice, noise, 1.0 s\n"
        "voice 0\n"
        "12 A4 0\n"
        "30 C4=430 4\n"
        "20 rest 15\n"
        "end\n"
        "voice 1\n"
        "end\n"
        "voice 2\n"
        "end\n"
        "voice 3\n"
        "10 white 3 9\n"
        "end\n");
    EXPECT_EQ(toneName(254), "A4");
    EXPECT_EQ(dividerOf("A4"), 254);
    EXPECT_EQ(dividerOf("C#5"), 202);
    // The divider halves with each octave up: 1017 for A2 is about four times the 254 of A4. A
    // semitone lower needs about 1077, more than the 1023 that ten bits hold, so the next check
    // expects 0 for no divider.
    EXPECT_EQ(dividerOf("A2"), 1017);
    EXPECT_EQ(dividerOf("G#2"), 0) << "below ten bits";

    // A person's edit: a note changed, one added, a comment; read back by
    // the note reader as edited.
    std::string edited = listing.text;
    edited.replace(edited.find("12 A4 0"), 7, "24 C#5 2   // longer, higher");
    // A note belongs to the voice line above it, so the new one goes directly after "voice 1" and
    // before that voice's end.
    edited.replace(edited.find("voice 1\n"), 8, "voice 1\n6 E4 0\n");
    const AssembledSound back = assembleSound(edited);
    ASSERT_EQ(back.problems.size(), 0u) << (back.problems.empty() ? "" : back.problems.front().reason);
    const Voices read = readVoices(back.bytes);
    EXPECT_FALSE(read.damaged);
    ASSERT_EQ(read.notes[0].size(), 3u);
    EXPECT_EQ(read.notes[0][0].duration, 24u);
    EXPECT_EQ(read.notes[0][0].divider, 202);
    EXPECT_EQ(read.notes[0][0].attenuation, 2);
    ASSERT_EQ(read.notes[1].size(), 1u);
    EXPECT_EQ(read.notes[1][0].divider, dividerOf("E4"));
    // Compares the low three bits only, the white bit and the rate.
    EXPECT_EQ(read.notes[3][0].noise & 0x07, 0x07);
}

TEST(SoundListing, EveryProblemIsALine)
{
    const std::string listing = "// SOUND.2: a listing with problems\n"
                                "12 A4 0\n"
                                "voice 0\n"
                                "65535 A4 0\n"
                                "12 H4 0\n"
                                "12 A4 16\n"
                                "12 A4=1024 0\n"
                                "12 G#2 0\n"
                                "end now\n"
                                "voice 3\n"
                                "10 loud 0 9\n"
                                "10 white 4 9\n"
                                "voice 4\n"
                                "play\n";
    const AssembledSound back = assembleSound(listing);
    // One problem is enough to withhold the bytes, so a caller can't take a partly assembled sound
    // for a finished one.
    EXPECT_TRUE(back.bytes.empty());
    std::vector<std::string> got;
    // The local string called listing does not hide the namespace here, since a name before :: is
    // looked up only among namespaces, types and templates.
    for (const listing::Problem& problem : back.problems)
        got.push_back(std::to_string(problem.line) + ": " + problem.reason);
    const std::vector<std::string> expected = {
        "2: a note comes after a voice's line",
        "4: a duration 65535 is out of range 0-65534",
        "5: \"H4\" is no tone a divider of ten bits gives: A2 to B12, or NAME=DIVIDER",
        "6: an attenuation 16 is out of range 0-15",
        "7: a divider 1024 is out of range 0-1023",
        "8: \"G#2\" is no tone a divider of ten bits gives: A2 to B12, or NAME=DIVIDER",
        "9: end takes nothing after it",
        "11: expected white or periodic noise, not \"loud\"",
        "12: a noise rate 4 is out of range 0-3",
        "13: a voice 4 is out of range 0-3",
        "14: unknown line \"play\"",
    };
    EXPECT_EQ(got, expected);
    // Voice 3 is absent as well, but only the first missing voice is reported.
    const AssembledSound missing = assembleSound("// SOUND.1: x\nvoice 0\nend\nvoice 2\nend\n");
    ASSERT_EQ(missing.problems.size(), 1u);
    EXPECT_EQ(missing.problems[0].reason, "voice 1 is missing");
}

TEST(SoundListing, KroRenderListsAndAssemblesSounds)
{
    kt::TempDir dir;
    const Bytes tune = gw::sounds()[0];
    gw::writeFiles(dir.path, {{"SOUND/SOUND.2", tune}});
    // The listing is written beside its source, with .txt added to the full name.
    kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-l", "SOUND/SOUND.2"});
    EXPECT_EQ(result.status, 0) << result.err;
    gw::Files files = kt::readTree(dir.path);
    EXPECT_EQ(kt::text(files["SOUND/SOUND.2.txt"]), listSound(tune, "SOUND.2").text);
    gw::writeFiles(dir.path,
        {{"TUNE.txt", files["SOUND/SOUND.2.txt"]}, {"BAD.txt", gw::bytesOf("// SOUND.9: broken\nvoice 0\n12 Q4 0\n")}});
    // A good and a bad file in one run: the good one must still be written, while the bad one
    // turns the exit status to 1.
    result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "TUNE.txt", "BAD.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Rendering TUNE.txt... Done.\nRendering BAD.txt... Error.\n");
    EXPECT_EQ(result.err,
        "kro-render: BAD.txt:3: \"Q4\" is no tone a divider of ten bits gives: A2 to B12, or NAME=DIVIDER\n");
    // Read again because the earlier map holds the directory as it was before this run. The
    // outputs take the input name without .txt, and the failed file must leave none.
    files = kt::readTree(dir.path);
    EXPECT_TRUE(files["TUNE"] == tune);
    EXPECT_EQ(files.count("BAD"), 0u);
}

}  // namespace
