// The directory file: start offsets, entries, lengths and the 0xFF rule.
#include <gtest/gtest.h>

#include <climits>

#include "common/game_file.h"
#include "fixture_game.h"
#include "gamefiles/directory.h"
#include "kro_runner.h"

namespace {

using gw::Bytes;

// Owns the bytes of a directory file together with the GameFile opened over them, so the memory
// handed to openGameMemory lasts as long as file does.
struct Dir {
    Bytes bytes;
    GameFile file;
    explicit Dir(Bytes b)
        : bytes(std::move(b))
    {
        // The member is passed, not the parameter b, which has been moved from by now.
        openGameMemory(file, bytes.data(), bytes.size());
    }
};

TEST(Directory, BytesPastTheEndReadAsFF)
{
    // The header holds one low-byte-first word for each type, in the order LOGIC, PICTURE, VIEW,
    // SOUND. Here PICTURE's word has only its low byte 0B, and the missing high byte makes it
    // 0xFF0B; SOUND's word is missing altogether and reads 0xFFFF.
    Dir shortDir(gw::hex("08 00 0B"));
    EXPECT_EQ(readStartOffset(shortDir.file, LOGIC), 0x0008);
    EXPECT_EQ(readStartOffset(shortDir.file, PICTURE), 0xFF0B);
    EXPECT_EQ(readStartOffset(shortDir.file, SOUND), 0xFFFF);
    // The start 0xFF0B lies far past the three bytes, so the entry reads as FF FF FF, which is the
    // mark of an empty one.
    DirEntry past = readEntry(shortDir.file, PICTURE, 0);
    EXPECT_TRUE(isEmptyEntry(past));
    // No overflow for the largest resource number.
    EXPECT_TRUE(isEmptyEntry(readEntry(shortDir.file, LOGIC, INT_MAX)));
}

TEST(Directory, EntriesDecodeVolumeAndPosition)
{
    Dir dir(gw::hex("08 00 0B 00 0E 00 11 00  FF FF FE  12 34 56  FF 00 FF  00 00 00"));
    DirEntry e = readEntry(dir.file, LOGIC, 0);
    EXPECT_FALSE(isEmptyEntry(e));
    // The high four bits of the first byte are the volume and the other 20 bits the position, high
    // byte first: FF FF FE gives volume 15 and 0xFFFFE. One bit less than FF FF FF is enough to
    // make it a real entry.
    EXPECT_EQ(entryVolume(e), 15);
    EXPECT_EQ(entryPosition(e), 1048574);
    e = readEntry(dir.file, PICTURE, 0);
    EXPECT_EQ(entryVolume(e), 1);
    EXPECT_EQ(entryPosition(e), 0x023456);
    EXPECT_FALSE(isEmptyEntry(readEntry(dir.file, VIEW, 0))) << "FF in only some bytes is an ordinary entry";
    // An entry beyond its type's directory is read from what follows it.
    e = readEntry(dir.file, LOGIC, 1);
    // LOGIC 1 is at 8 + 3 = 0x0B, which is where PICTURE 0 keeps 12 34 56. readEntry does no check
    // against the length of the type's directory.
    EXPECT_EQ(entryVolume(e), 1);
}

TEST(Directory, LengthsInSixteenBitArithmetic)
{
    // The starts are LOGIC 0x08, PICTURE 0x0E, VIEW 0x0B and SOUND 0x11 in a file of 20 bytes. A
    // length is the next type's start less its own, so PICTURE gets 0x0B - 0x0E = -3, which is
    // 65533 in 16 bits.
    Dir dir(gw::hex("08 00 0E 00 0B 00 11 00  00 00 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(directoryLength(dir.file, LOGIC), 6);
    EXPECT_EQ(directoryLength(dir.file, PICTURE), static_cast<std::uint16_t>(0x0B - 0x0E)) << "out of order wraps";
    EXPECT_EQ(directoryLength(dir.file, SOUND), 20 - 0x11) << "SOUND ends at the end of the file";
    // 65556 bytes become 20 when cut to 16 bits, so with SOUND starting at 16 its length is 4 and
    // not 65540.
    Bytes big(65536 + 20, 0);
    big[6] = 0x10;
    Dir large(big);
    EXPECT_EQ(directoryLength(large.file, SOUND), 20 - 0x10) << "the file length is cut to 16 bits";
}

TEST(Directory, RecordHeaderFields)
{
    // A volume that ends inside a header is an end-to-end case of the
    // extraction tests.
    Bytes vol = gw::hex("00 12 34 80 34 12 02 00 AA BB 12 34");
    // Decoding starts at the second byte: 12 34 is the signature, 80 the type byte, then 34 12 and
    // 02 00 are two words stored low byte first.
    resHeaderType h = decodeRecordHeader(vol.data() + 1);
    EXPECT_EQ(h.sig, RECORD_SIG);
    EXPECT_EQ(h.compType, 0x80);
    EXPECT_EQ(h.decompSize, 0x1234);
    EXPECT_EQ(h.fLen, 2);
    h = decodeRecordHeader(vol.data());
    EXPECT_NE(h.sig, RECORD_SIG) << "34 12 is not the signature";
}

TEST(Directory, EndToEndEdges)
{
    gw::FixtureGame demo = gw::fixtureGame();
    Bytes dir = demo.files["DEMODIR"];
    Bytes soundNotMultipleOf3 = dir;
    soundNotMultipleOf3.push_back(0xFF);  // a last SOUND entry of FF and two missing bytes
    gw::Files plusSound = demo.files;
    plusSound["DEMODIR"] = soundNotMultipleOf3;
    gw::Game viewless;
    // Only LOGIC (index 0) and SOUND (index 3) get an entry, which leaves VIEW with none for the
    // case that asks for VIEW 0.
    viewless.sig = "T";
    viewless.entries[0] = {gw::Resource{0, gw::plainRecord(gw::bytesOf("logic"))}};
    viewless.entries[3] = {gw::Resource{0, gw::plainRecord(gw::bytesOf("sound"))}};
    const gw::Files noViews = gw::writeGame(viewless);
    // With only 08 00 in the file, the VIEW and SOUND starts both read 0xFFFF, so VIEW's length is
    // 0: the run succeeds and leaves an empty folder. Asking for a single number that has no
    // resource is an error with status 1 instead.
    const kt::CliCase cases[] = {
        {.name = "a directory shorter than its header",
            .args = {"-v", "ALL"},
            .files = gw::fixtureWith({{"DEMODIR", gw::hex("08 00")}}),
            .out = "Extracting VIEW files... Done.\n",
            .status = 0,
            .written = {{"VIEW/", {}}}},
        {.name = "an entry for volume 15",
            .args = {"-l", "0"},
            .files = gw::fixtureWith({{"DEMODIR", gw::hex("08 00 0B 00 0B 00 0B 00 FF FF FE")}}),
            .out = "Error!\nCannot open DEMOVOL.15.",
            .status = 1},
        {.name = "a SOUND entry cut short by the end reads as no resource",
            .args = {"-s", "ALL"},
            .files = plusSound,
            .out = "Extracting SOUND files... Done.\n",
            .status = 0,
            .written = {{"SOUND/SOUND.0", demo.extracted["SOUND/SOUND.0"]},
                {"SOUND/SOUND.1", demo.extracted["SOUND/SOUND.1"]}}},
        {.name = "a number past the type's directory is no resource",
            .args = {"-l", "6"},
            .files = demo.files,
            .out = "Resource file doesn't exist\n",
            .status = 1},
        {.name = "no number is in a type without entries",
            .args = {"-v", "0"},
            .files = noViews,
            .out = "Resource file doesn't exist\n",
            .status = 1},
        {.name = "a number past the file",
            .args = {"-l", "2000"},
            .files = demo.files,
            .out = "Resource file doesn't exist\n",
            .status = 1},
        {.name = "the largest number",
            .args = {"-p", "2147483647"},
            .files = demo.files,
            .out = "Resource file doesn't exist\n",
            .status = 1},
        {.name = "an empty entry",
            .args = {"-l", "1"},
            .files = demo.files,
            .out = "Resource file doesn't exist\n",
            .status = 1},
    };
    for (const kt::CliCase& c : cases)
        kt::expectCase(c);
}

TEST(Directory, OutOfOrderHeaderWrapsToManyEntries)
{
    // LOGIC starts one entry after PICTURE's start: its length wraps to
    // 65533, so 21,845 entries are read, from the second LOGIC entry on
    // through the other types' entries; those past the end of the file read
    // as no resource.
    gw::FixtureGame demo = gw::fixtureGame();
    gw::Files files = demo.files;
    // Swapping the order of the two starts gives LOGIC the length 0x08 - 0x0B, and its reading
    // begins at the entry that used to be LOGIC 1.
    files["DEMODIR"][0] = 0x0B;
    files["DEMODIR"][2] = 0x08;
    std::vector<std::string> order;  // every entry of the demo, in directory order
    // LOGIC 1 is an empty entry and has no extracted file, but its three bytes still take up a
    // number, so it has to be listed or every later number would be one too low.
    for (const char* type : {"LOGIC", "PICTURE", "VIEW", "SOUND"})
        for (int n = 0; n < 6; n++)
            if (std::string name = std::string(type) + "/" + type + "." + std::to_string(n);
                demo.extracted.count(name) || (n == 1 && std::string(type) == "LOGIC"))
                order.push_back(name);
    ASSERT_EQ(order.size(), 14u);
    gw::Files written;
    // Entry k of the file is now LOGIC k - 1: order[2] comes out as LOGIC.1. LOGIC.0 is not
    // expected, since order[1] is the empty entry.
    for (std::size_t k = 1; k < order.size(); k++)
        if (demo.extracted.count(order[k]))
            written["LOGIC/LOGIC." + std::to_string(k - 1)] = demo.extracted[order[k]];
    kt::expectCase(
        {"wrapped LOGIC directory", {"-l", "ALL"}, files, "Extracting LOGIC files... Done.\n", 0, written, {}});
}

}  // namespace
