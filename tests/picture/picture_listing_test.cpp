// The picture listing and its assembler: every file lists and assembles back
// to its bytes, the words a person reads, a person's edit, and every
// problem of a listing.
#include <gtest/gtest.h>

#include <random>

#include "game_writer.h"
#include "kro_runner.h"
#include "large_game.h"
#include "picture/picture_assembler.h"
#include "picture/picture_listing.h"

namespace {

using gw::Bytes;

// Listed and assembled back: the same bytes, and the listing says whether
// it had to list bytes as they stand.
void expectRoundTrip(const Bytes& picture, const std::string& what)
{
    // The picture's bytes are the only input; the text alone must be enough to build them again,
    // so nothing else from the listing is passed on.
    const PictureListing listing = listPicture(picture, "PICTURE.3");
    // In a helper an ASSERT leaves only the helper, so the caller's loop still goes on to its next
    // picture.
    ASSERT_TRUE(isPictureListing(listing.text)) << what;
    const AssembledPicture back = assemblePicture(listing.text);
    if (!back.problems.empty()) {
        // Reports the first problem and stops, since comparing the bytes of a refused listing
        // would only add a second, less useful failure.
        ADD_FAILURE() << what << ": line " << back.problems.front().line << ": " << back.problems.front().reason << "\n"
                      << listing.text;
        return;
    }
    EXPECT_TRUE(back.bytes == picture) << what << "\n" << listing.text;
}

TEST(PictureListing, EveryPictureComesBackByteForByte)
{
    // The size argument rises with the seed, from 500 to 16,100.
    for (std::uint32_t seed = 0; seed < 40; seed++)
        expectRoundTrip(gw::makePicture(seed, 500 + 400 * seed), "the writer's picture " + std::to_string(seed));
    // Random bytes, and random bytes thick with command bytes.
    std::mt19937 draw(11);
    for (int n = 0; n < 400; n++) {
        Bytes bytes(draw() % 300);
        // Even rounds draw from all byte values. In odd rounds about a third of the bytes are F0
        // to FF, where the commands lie, and the rest are below 200, so commands are often cut
        // short or given odd data.
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(n % 2 == 0 ? draw() : (draw() % 3 == 0 ? 0xF0 + draw() % 16 : draw() % 200));
        expectRoundTrip(bytes, "random bytes " + std::to_string(n));
    }
    // Every case the words cannot say, and the edges they can.
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"an end and bytes after it", gw::hex("F0 04 FF 12 F6 00")},
        {"a colour argument that is a command byte", gw::hex("F0 F6 F2 20")},
        {"a colour cut by the end", gw::hex("F1 F0")},
        {"data where a command stands", gw::hex("01 02 F1")},
        {"unknown commands", gw::hex("FB 10 FC FD FE")},
        {"a point off the screen", gw::hex("F6 A0 10 00 00 F8 10 A8")},
        {"an x without its y", gw::hex("F6 10 20 30 F8 05")},
        {"lines and fills without points", gw::hex("F6 F7 F8 F4 F5 FA")},
        {"the screen's last column and row", gw::hex("F6 9F A7 00 00")},
        {"steps with negative zeros", gw::hex("F7 10 10 80 08 88 00 77 EF 7F 0F")},
        {"corners of either kind", gw::hex("F4 10 20 30 40 50 F5 10 20 30 40 50")},
        {"a corner value off the screen", gw::hex("F4 10 20 A8 F5 10 20 A0")},
        {"pens of every shape", gw::hex("F9 00 F9 17 F9 27 F9 37")},
        {"a pen's unused bits", gw::hex("F9 48 FA 10 20 F9 C0")},
        {"plots with and without textures", gw::hex("FA 10 20 30 40 F9 20 FA 05 10 20 EF 30 40 F9 00 FA 01 02")},
        {"a plot cut short", gw::hex("F9 20 FA 05 10 FA 01")},
        {"a texture after a pen of unused bits", gw::hex("F9 E0 FA 05 10 20")},
    };
    // These rows are small enough to read when one fails, as the whole listing is printed with the
    // name of the case.
    for (const auto& [what, bytes] : cases)
        expectRoundTrip(bytes, what);
}

TEST(PictureListing, TheBenchmarkGamesPictures)
{
    kt::TempDir dir;
    gw::writeFiles(dir.path, bench::largeGame(256));
    // Without the extracted files the loop below would have nothing to read, so a failed run ends
    // the test here.
    ASSERT_EQ(kt::runKro(dir.path, {"-p", "ALL"}).status, 0);
    int pictures = 0;
    for (auto& [name, bytes] : kt::readTree(dir.path / "PICTURE")) {
        expectRoundTrip(bytes, name);
        pictures++;
    }
    // Guards against a loop that passes because it found few pictures or none.
    EXPECT_EQ(pictures, 250);
}

TEST(PictureListing, TheWordsAPersonReads)
{
    const Bytes picture = gw::hex("F0 04 F2 01 F9 12 F6 00 00 9F A7 F7 10 10 13 8B F4 05 05 20 30 F8 50 50 F1 F3 FA "
                                  "10 20 F9 20 FA 07 30 40 F5 01 02 03 FF 00");
    const PictureListing listing = listPicture(picture, "PICTURE.3");
    // A relative step packs a sign bit and three bits of size for each direction: 13 is +1,+3 and
    // 8B is -0,-3. The -0 has to be written, because +0 would come back as 0B. In the pen byte 12,
    // the 2 is the size and the 10 makes it a rectangle; 20 stands for splatter, after which each
    // plot starts with a texture.
    EXPECT_EQ(listing.text,
        "// PICTURE.3: 14 commands, 41 bytes, 1 line of bytes\n"
        "visual 4  // red\n"
        "priority 1  // control: a barrier when the object says so\n"
        "pen 2 rectangle solid\n"
        "line 0,0 159,167\n"
        "relative 16,16 +1,+3 -0,-3\n"
        "ycorner 5,5 32 48\n"
        "fill 80,80\n"
        "visual off\n"
        "priority off\n"
        "plot 16,32\n"
        "pen 0 circle splatter\n"
        "plot 7:48,64\n"
        "xcorner 1,2 3\n"
        "end\n"
        "bytes 00\n");
    // The byte after the end command can only be listed as it stands, and that is enough to set
    // the flag.
    EXPECT_TRUE(listing.damaged);

    // A person's edit: another colour, a point moved, a command added; the
    // blanks and comments as a person writes them.
    std::string edited = listing.text;
    // The number decides the colour; the words after the slashes are a comment and may say
    // anything. The 16 is the length of the text replaced.
    edited.replace(edited.find("visual 4  // red"), 16, "visual   2 // green now");
    edited.replace(edited.find("fill 80,80"), 10, "fill 81,80\n  line 1,1 2,2   // a new line");
    const AssembledPicture back = assemblePicture(edited);
    ASSERT_TRUE(back.problems.empty());
    Bytes expected = picture;
    expected[1] = 0x02;
    // Index of the fill's x: its F8 stands at 21, after the 21 bytes of the six commands before
    // it.
    const std::size_t fill = 22;
    // Checks the index before the byte is changed, so an edit to the picture above cannot quietly
    // move the change to another command.
    ASSERT_EQ(expected[fill], 0x50);
    expected[fill] = 0x51;
    // Two past x is the byte after the fill's y, so the new line command lands between the fill
    // and the F1.
    expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(fill) + 2, {0xF6, 1, 1, 2, 2});
    EXPECT_TRUE(back.bytes == expected);
}

TEST(PictureListing, EveryProblemIsALine)
{
    const std::string listing = "// PICTURE.3: a listing with problems\n"
                                "visual 16\n"
                                "priority red\n"
                                "line 160,0 0,168\n"
                                "relative 1,1 +8,0 -7,0 +1,-8 +1\n"
                                "ycorner 1,1 170\n"
                                "pen 8 circle solid\n"
                                "plot 3:10,10\n"
                                "pen 1 circle splatter\n"
                                "plot 10,10 240:1,1\n"
                                "bytes F0 G1\n"
                                "draw 1,1\n"
                                "end now\n"
                                "fill 1,1 // a good line among them\n";
    const AssembledPicture back = assemblePicture(listing);
    // One bad line is enough to hold back the bytes, even though the last line is good.
    EXPECT_TRUE(back.bytes.empty()) << "nothing written";
    std::vector<std::string> got;
    for (const listing::Problem& problem : back.problems)
        got.push_back(std::to_string(problem.line) + ": " + problem.reason);
    // Reading goes on after a problem, so a line can appear more than once. Across stops at -6
    // because -7 would fill the high four bits: -7,0 would be F0, a command byte. Down sits in the
    // low four bits and can reach -7.
    const std::vector<std::string> expected = {
        "2: colour 16 is above 15",
        "3: expected a colour 0 to 15 or off, not \"red\"",
        "4: x 160 is off the screen: 0 to 159",
        "4: y 168 is off the screen: 0 to 167",
        "5: a relative step of +8,0 is more than one byte holds: across -6 to +7, down -7 to +7",
        "5: a relative step of -7,0 is more than one byte holds: across -6 to +7, down -7 to +7",
        "5: a relative step of +1,-8 is more than one byte holds: across -6 to +7, down -7 to +7",
        "5: expected a step dx,dy such as +3,-2, not \"+1\"",
        "6: y 170 is off the screen: 0 to 167",
        "7: expected pen SIZE circle|rectangle solid|splatter, SIZE 0 to 7",
        "8: the pen does not splatter: a plot is x,y, without a texture",
        "10: the pen splatters: each plot is TEXTURE:x,y",
        "10: a texture is 0 to 239, not \"240\"",
        "11: expected a byte in hexadecimal, 00 to FF, not \"G1\"",
        "12: unknown command \"draw\"",
        "13: end takes nothing after it",
    };
    EXPECT_EQ(got, expected);
}

TEST(PictureListing, KroRenderListsAndAssemblesPictures)
{
    // -l follows the TYPE.N name; -c the head line, so a renamed listing
    // still assembles; problems as FILE:LINE: reason, nothing written.
    kt::TempDir dir;
    const Bytes picture = gw::makePicture(5, 900);
    gw::writeFiles(dir.path, {{"PICTURE/PICTURE.3", picture}, {"LOGIC/LOGIC.3", gw::makeLogic(gw::hex("00"), {})}});
    kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-l", "PICTURE/PICTURE.3", "LOGIC/LOGIC.3"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    gw::Files files = kt::readTree(dir.path);
    // The head line carries the file's name without its folder.
    EXPECT_EQ(kt::text(files["PICTURE/PICTURE.3.txt"]), listPicture(picture, "PICTURE.3").text);
    // A search that may only match at position 0, so it tests how the text begins.
    EXPECT_EQ(kt::text(files["LOGIC/LOGIC.3.txt"]).rfind("// LOGIC.3:", 0), 0u) << "a logic listing, as before";

    gw::writeFiles(dir.path,
        {{"ROOM.txt", files["PICTURE/PICTURE.3.txt"]},
            {"BAD.txt", gw::bytesOf("// PICTURE.9: broken\nvisual 20\nline 1,1 999,1\n")}});
    result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "ROOM.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    // The new file takes the listing's name, ROOM, although the head line says PICTURE.3. If it
    // were absent, the map would give empty bytes and the comparison would fail.
    EXPECT_TRUE(kt::readTree(dir.path)["ROOM"] == picture);
    result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "BAD.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Rendering BAD.txt... Error.\n");
    // Both bad lines are reported in one run, each with the file name and line in front.
    EXPECT_EQ(result.err,
        "kro-render: BAD.txt:2: colour 20 is above 15\n"
        "kro-render: BAD.txt:3: x 999 is off the screen: 0 to 159\n");
    EXPECT_EQ(kt::readTree(dir.path).count("BAD"), 0u);
}

}  // namespace
