// The object list as text: every file lists and assembles back to its bytes,
// a person's edit, and every problem of a listing is a line.
#include <gtest/gtest.h>

#include <random>

#include "demo_game.h"
#include "fixture_game.h"
#include "game_writer.h"
#include "kro_runner.h"
#include "large_game.h"
#include "text/object_list.h"

namespace {

using gw::Bytes;

// Lists the file, assembles the text and compares the bytes. With structured set, the listing must
// also do without the wording " as they stand". A failed ASSERT leaves only this helper, so the
// calling test goes on to its next file.
void expectRoundTrip(const Bytes& file, const std::string& what, bool structured = false)
{
    const ObjectListing listing = listObjects(file, "OBJECT.NEW");
    ASSERT_TRUE(isObjectListing(listing.text)) << what;
    const AssembledObjects back = assembleObjects(listing.text);
    ASSERT_EQ(back.problems.size(), 0u) << what << ": " << (back.problems.empty() ? "" : back.problems[0].reason);
    EXPECT_TRUE(back.bytes == file) << what << "\n" << listing.text;
    if (structured) {
        EXPECT_EQ(listing.text.find(" as they stand"), std::string::npos) << what << "\n" << listing.text;
    }
}

TEST(ObjectList, EveryObjectFileComesBackByteForByte)
{
    expectRoundTrip(gw::fixtureGame().extracted.at("OBJECT.NEW"), "the fixture game's", true);
    expectRoundTrip(gw::demoResources().at("OBJECT.NEW"), "the demo's", true);
    const gw::Files large = bench::largeGame(64);
    // The game folder holds OBJECT in its ciphered form, so it goes through the cipher before it
    // is listed.
    expectRoundTrip(gw::cipher(large.at("OBJECT")), "the large game's", true);
    // A name with quotation marks and a line break must survive a format that puts each object on
    // one quoted line; 255 is the largest room a byte holds.
    expectRoundTrip(gw::makeObject({{"?", 0}, {"a key", 5}, {"?", 0}, {"a \"lamp\"\n", 255}}), "quotes", true);
    // The fixed seed gives the same files on every run, so a failure's number is enough to find it
    // again.
    std::mt19937 draw(14);
    for (int n = 0; n < 400; n++) {
        // Lengths run from 0 to 79, so an empty file can come up too.
        Bytes bytes(draw() % 80);
        // Odd rounds use all byte values, even rounds only 0 to 11, which keeps numbers read from
        // the bytes small.
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(n % 2 ? draw() : draw() % 12);
        expectRoundTrip(bytes, "random bytes " + std::to_string(n));
        // The room wraps at 256: round 300 gives room 44.
        Bytes file = gw::makeObject({{"?", 0}, {"a key", static_cast<std::uint8_t>(n)}, {"a lamp", 9}});
        file[draw() % file.size()] = static_cast<std::uint8_t>(draw());
        expectRoundTrip(file, "a damaged file " + std::to_string(n));
    }
    // Bytes that no object's name accounts for must come back as well.
    Bytes after = gw::makeObject({{"a key", 1}});
    after.insert(after.end(), {0x00, 0x7F});
    expectRoundTrip(after, "bytes after the names");
}

TEST(ObjectList, TheLinesAPersonReadsAndEdits)
{
    ObjectList list;
    // The last field is -1 for an object with its own name, or the number of the object whose name
    // it shares, as object 2 does with object 0.
    list.objects = {{0, "?", -1}, {5, "a golden key", -1}, {0, "", 0}};
    const Bytes file = writeObjectList(list);
    const ObjectListing listing = listObjects(file, "OBJECT.NEW");
    EXPECT_EQ(listing.text,
        "// OBJECT.NEW: 3 objects, 16 animated, 27 bytes\n"
        "animated 16\n"
        "0 0 \"?\"\n"
        "1 5 \"a golden key\"\n"
        "2 0 same as 0\n");
    std::string edited = listing.text;
    // The 18 characters are the whole old line. The new one carries a remark, which the assembler
    // must pass over.
    edited.replace(edited.find("1 5 \"a golden key\""), 18, "1 7 \"a golden key\"  // now in room 7");
    // The heading still says 3 objects, yet four must assemble without a problem: the heading does
    // not bind the count.
    edited += "3 255 \"a lamp\"\n";
    const AssembledObjects back = assembleObjects(edited);
    ASSERT_EQ(back.problems.size(), 0u);
    list.objects[1].room = 7;
    list.objects.push_back({255, "a lamp", -1});
    EXPECT_TRUE(back.bytes == writeObjectList(list));

    const AssembledObjects bad = assembleObjects("// OBJECT.NEW: x\nanimated 300\n0 0 \"?\"\n2 0 \"skipped\"\n"
                                                 "3 999 \"far\"\nlamp\n");
    std::vector<std::string> got;
    for (const listing::Problem& problem : bad.problems)
        got.push_back(std::to_string(problem.line) + ": " + problem.reason);
    EXPECT_EQ(got,
        (std::vector<std::string>{"2: expected animated and a number 0 to 255", "4: object 2 where object 1 comes next",
            "5: object 3 where object 1 comes next", "6: unknown line \"lamp\""}));
    // A listing with problems gives no bytes at all, not the part that could be read.
    EXPECT_TRUE(bad.bytes.empty());
}

TEST(ObjectList, KroRenderListsAndAssemblesTheObjectList)
{
    kt::TempDir dir;
    const Bytes file = gw::makeObject({{"?", 0}, {"a key", 5}});
    gw::writeFiles(dir.path, {{"OBJECT.NEW", file}});
    kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-l", "OBJECT.NEW"});
    EXPECT_EQ(result.status, 0) << result.err;
    // Not const, because the lookup by name below adds an empty entry for a missing file, which
    // then fails the comparison.
    gw::Files files = kt::readTree(dir.path);
    EXPECT_EQ(kt::text(files["OBJECT.NEW.txt"]), listObjects(file, "OBJECT.NEW").text);
    // Without this the last check would pass on the file from the start, even if -c wrote nothing.
    std::filesystem::remove(dir.path / "OBJECT.NEW");
    result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "OBJECT.NEW.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(kt::readTree(dir.path)["OBJECT.NEW"] == file);
}

}  // namespace
