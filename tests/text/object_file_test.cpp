// OBJECT to OBJECT.NEW and WORDS.TOK to WORDS.TXT, run through kro.
#include <gtest/gtest.h>

#include "game_writer.h"
#include "kro_runner.h"

namespace {

using gw::Bytes;
using kt::CliCase;

std::string converting(const char* word)
{
    return std::string("\nConverting ") + word + " OBJECT file to OBJECT.NEW... Done.";
}

TEST(ObjectFile, Conversions)
{
    const Bytes plain = gw::makeObject({{"?", 0}, {"a key", 1}, {"a lamp", 3}});
    const Bytes enciphered = gw::cipher(plain);
    auto withByte5 = [](std::uint8_t value) {
        Bytes b = gw::hex("01 02 03 04 05 00 07 08");
        b[5] = value;
        return b;
    };
    const CliCase cases[] = {
        {"enciphered to plain", {"-o"}, {{"OBJECT", enciphered}}, converting("decrypted"), 0, {{"OBJECT.NEW", plain}},
            {}},
        {"plain to enciphered", {"-o"}, {{"OBJECT", plain}}, converting("encrypted"), 0, {{"OBJECT.NEW", enciphered}},
            {}},
        {"byte 5 of 1", {"-o"}, {{"OBJECT", withByte5(1)}}, converting("decrypted"), 0,
            {{"OBJECT.NEW", gw::cipher(withByte5(1))}}, {}},
        {"byte 5 of 0x80", {"-o"}, {{"OBJECT", withByte5(0x80)}}, converting("decrypted"), 0,
            {{"OBJECT.NEW", gw::cipher(withByte5(0x80))}}, {}},
        {"byte 5 of 0xFF", {"-o"}, {{"OBJECT", withByte5(0xFF)}}, converting("decrypted"), 0,
            {{"OBJECT.NEW", gw::cipher(withByte5(0xFF))}}, {}},
        {"twelve bytes take key byte 0 again", {"-o"}, {{"OBJECT", Bytes(12, 0)}}, converting("encrypted"), 0,
            {{"OBJECT.NEW", gw::bytesOf("Lorn PethicL")}}, {}},
        {"shorter than six bytes", {"-o"}, {{"OBJECT", Bytes(3, 0)}}, converting("encrypted"), 0,
            {{"OBJECT.NEW", gw::bytesOf("Lor")}}, {}},
        {"an existing OBJECT.NEW is replaced", {"-o"}, {{"OBJECT", plain}, {"OBJECT.NEW", {9}}},
            converting("encrypted"), 0, {{"OBJECT.NEW", enciphered}}, {}},
        {"the key setting", {"-o"}, {{"OBJECT", Bytes(4, 0)}}, converting("encrypted"), 0,
            {{"OBJECT.NEW", gw::bytesOf("xyxy")}}, {.env = {"KRO_TEXT_KEY=xy"}}},
        {"no OBJECT", {"-o"}, {}, "Couldn't open file: OBJECT\n", 1, {}, {}},
        {"an empty OBJECT leaves no OBJECT.NEW", {"-o"}, {{"OBJECT", {}}}, "Read error!\n", 1, {}, {}},
        {"an empty OBJECT leaves an older OBJECT.NEW as it was", {"-o"}, {{"OBJECT", {}}, {"OBJECT.NEW", {7, 7}}},
            "Read error!\n", 1, {}, {}},
        {"a folder in OBJECT.NEW's place", {"-o"}, {{"OBJECT", plain}, {"OBJECT.NEW/", {}}},
            "Couldn't create outfile!\n", 1, {}, {}},
        {"a folder in OBJECT's place", {"-o"}, {{"OBJECT/", {}}}, "Couldn't open file: OBJECT\n", 1, {}, {}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(ObjectFile, ConvertingTwiceGivesTheFileBack)
{
    kt::TempDir dir;
    const Bytes original = gw::cipher(gw::makeObject({{"?", 0}, {"a golden crown", 9}}));
    gw::writeFiles(dir.path, {{"OBJECT", original}});
    ASSERT_EQ(kt::runKro(dir.path, {"-o"}).status, 0);
    std::filesystem::rename(dir.path / "OBJECT.NEW", dir.path / "OBJECT");
    ASSERT_EQ(kt::runKro(dir.path, {"-o"}).status, 0);
    EXPECT_EQ(kt::readTree(dir.path)["OBJECT.NEW"], original);
}

TEST(Words, Listings)
{
    std::vector<std::pair<std::string, std::uint16_t>> words = {
        {"look", 20}, {"lookup", 21}, {"anyword", 1}, {"zebra", 7}};
    const Bytes tok = gw::makeWordsTok(words);
    const std::string listing = gw::wordsListing(words);
    const std::string converting = "\nConverting WORDS.TOK to WORDS.TXT... ";
    const CliCase cases[] = {
        {"a listing", {"-w"}, {{"WORDS.TOK", tok}}, converting + "Done.", 0,
            {{"WORDS.TXT", Bytes(listing.begin(), listing.end())}}, {}},
        {"an existing WORDS.TXT is replaced", {"-w"}, {{"WORDS.TOK", tok}, {"WORDS.TXT", {1}}}, converting + "Done.", 0,
            {{"WORDS.TXT", Bytes(listing.begin(), listing.end())}}, {}},
        {"no WORDS.TOK", {"-w"}, {}, "\nCouldn't open file: WORDS.TOK\n", 1, {}, {}},
        {"a folder in WORDS.TXT's place", {"-w"}, {{"WORDS.TOK", tok}, {"WORDS.TXT/", {}}},
            "\nCouldn't create outfile!\n", 1, {}, {}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(ExtractComplete, FailedSideFilesGiveStatusOneAndTheStepsGoOn)
{
    gw::Game g;
    g.sig = "G";
    g.entries[0] = {gw::Resource{0, gw::plainRecord(gw::bytesOf("logic"))}};
    gw::Files files = gw::writeGame(g);
    const std::string steps = "\nPlease wait while extracting...\n"
                              "Extracting LOGIC files... Done.\n"
                              "Extracting PICTURE files... Done.\n"
                              "Extracting VIEW files... Done.\n"
                              "Extracting SOUND files... Done.\n";
    const gw::Files folders = {
        {"LOGIC/LOGIC.0", gw::bytesOf("logic")}, {"PICTURE/", {}}, {"VIEW/", {}}, {"SOUND/", {}}};
    gw::Files withWords = files;
    withWords["WORDS.TOK"] = Bytes(52, 0);
    gw::Files expectWords = folders;
    std::string headings;
    for (char c = 'A'; c <= 'Z'; c++)
        headings += std::string("*** ") + c + "\n";
    expectWords["WORDS.TXT"] = Bytes(headings.begin(), headings.end());
    const CliCase cases[] = {
        {"no OBJECT, no WORDS.TOK", {"-a"}, files,
            steps + "Couldn't open file: OBJECT\n\nCouldn't open file: WORDS.TOK\n\n\nAll done!", 1, folders, {}},
        {"no OBJECT only", {"-a"}, withWords,
            steps + "Couldn't open file: OBJECT\n\nConverting WORDS.TOK to WORDS.TXT... Done.\n\nAll done!", 1,
            expectWords, {}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

}  // namespace
