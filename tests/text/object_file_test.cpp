// OBJECT to OBJECT.NEW and WORDS.TOK to WORDS.TXT, run through kro.
#include <gtest/gtest.h>

#include "game_writer.h"
#include "kro_runner.h"

namespace {

using gw::Bytes;
using kt::CliCase;

// Runs kro on small made-up folders and checks the conversions of OBJECT and WORDS.TOK, alone and
// as the last steps of a full extraction. Most checks are rows of CliCase tables passed to
// expectCase, which compares the exact output, the status and the whole folder, so a stray or
// changed file fails a row as well. The round trip needs two runs in one folder and therefore
// calls runKro itself. This helper gives the success message of the OBJECT rows, where word is the
// direction kro reports.
std::string converting(const char* word)
{
    return std::string("\nConverting ") + word + " OBJECT file to OBJECT.NEW... Done.";
}

// The same -o switch works in both directions, so the rows pin down which one kro picks from the
// content as well as the bytes it writes. The cipher undoes itself, which lets gw::cipher give the
// expected file for either direction.
TEST(ObjectFile, Conversions)
{
    const Bytes plain = gw::makeObject({{"?", 0}, {"a key", 1}, {"a lamp", 3}});
    const Bytes enciphered = gw::cipher(plain);
    // Index 5 counts from zero, so the value replaces the 00 in the sixth place. The rows use 1,
    // 0x80 and 0xFF to show that small, high and full values there all count as enciphered.
    auto withByte5 = [](std::uint8_t value) {
        Bytes b = gw::hex("01 02 03 04 05 00 07 08");
        b[5] = value;
        return b;
    };
    // Fields left out of a row keep the defaults of CliCase: without written, the folder must end
    // up just as it began. The failing rows rely on this to show that no OBJECT.NEW appears and an
    // older one keeps its bytes. The rows of zero bytes make the key visible in the output: twelve
    // of them end with the letter they began with, so the key repeats after 11 bytes, and four
    // under the key xy give xyxy.
    const CliCase cases[] = {
        {.name = "enciphered to plain",
            .args = {"-o"},
            .files = {{"OBJECT", enciphered}},
            .out = converting("decrypted"),
            .status = 0,
            .written = {{"OBJECT.NEW", plain}}},
        {.name = "plain to enciphered",
            .args = {"-o"},
            .files = {{"OBJECT", plain}},
            .out = converting("encrypted"),
            .status = 0,
            .written = {{"OBJECT.NEW", enciphered}}},
        {.name = "byte 5 of 1",
            .args = {"-o"},
            .files = {{"OBJECT", withByte5(1)}},
            .out = converting("decrypted"),
            .status = 0,
            .written = {{"OBJECT.NEW", gw::cipher(withByte5(1))}}},
        {.name = "byte 5 of 0x80",
            .args = {"-o"},
            .files = {{"OBJECT", withByte5(0x80)}},
            .out = converting("decrypted"),
            .status = 0,
            .written = {{"OBJECT.NEW", gw::cipher(withByte5(0x80))}}},
        {.name = "byte 5 of 0xFF",
            .args = {"-o"},
            .files = {{"OBJECT", withByte5(0xFF)}},
            .out = converting("decrypted"),
            .status = 0,
            .written = {{"OBJECT.NEW", gw::cipher(withByte5(0xFF))}}},
        {.name = "twelve bytes take key byte 0 again",
            .args = {"-o"},
            .files = {{"OBJECT", Bytes(12, 0)}},
            .out = converting("encrypted"),
            .status = 0,
            .written = {{"OBJECT.NEW", gw::bytesOf("Lorn PethicL")}}},
        {.name = "shorter than six bytes",
            .args = {"-o"},
            .files = {{"OBJECT", Bytes(3, 0)}},
            .out = converting("encrypted"),
            .status = 0,
            .written = {{"OBJECT.NEW", gw::bytesOf("Lor")}}},
        {.name = "an existing OBJECT.NEW is replaced",
            .args = {"-o"},
            .files = {{"OBJECT", plain}, {"OBJECT.NEW", {9}}},
            .out = converting("encrypted"),
            .status = 0,
            .written = {{"OBJECT.NEW", enciphered}}},
        {.name = "the key setting",
            .args = {"-o"},
            .files = {{"OBJECT", Bytes(4, 0)}},
            .out = converting("encrypted"),
            .status = 0,
            .written = {{"OBJECT.NEW", gw::bytesOf("xyxy")}},
            .options = {.env = {"KRO_TEXT_KEY=xy"}}},
        {.name = "no OBJECT", .args = {"-o"}, .out = "Couldn't open file: OBJECT\n", .status = 1},
        {.name = "an empty OBJECT leaves no OBJECT.NEW",
            .args = {"-o"},
            .files = {{"OBJECT", {}}},
            .out = "Read error!\n",
            .status = 1},
        {.name = "an empty OBJECT leaves an older OBJECT.NEW as it was",
            .args = {"-o"},
            .files = {{"OBJECT", {}}, {"OBJECT.NEW", {7, 7}}},
            .out = "Read error!\n",
            .status = 1},
        {.name = "a folder in OBJECT.NEW's place",
            .args = {"-o"},
            .files = {{"OBJECT", plain}, {"OBJECT.NEW/", {}}},
            .out = "Couldn't create outfile!\n",
            .status = 1},
        {.name = "a folder in OBJECT's place",
            .args = {"-o"},
            .files = {{"OBJECT/", {}}},
            .out = "Couldn't open file: OBJECT\n",
            .status = 1},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

// Starts from an enciphered file, so the first run deciphers and the second enciphers again. No
// expected plain text is involved: only the return to the same bytes is checked.
TEST(ObjectFile, ConvertingTwiceGivesTheFileBack)
{
    kt::TempDir dir;
    const Bytes original = gw::cipher(gw::makeObject({{"?", 0}, {"a golden crown", 9}}));
    gw::writeFiles(dir.path, {{"OBJECT", original}});
    // ASSERT stops the test here on failure, since the rename needs the OBJECT.NEW of this run.
    ASSERT_EQ(kt::runKro(dir.path, {"-o"}).status, 0);
    // The rename replaces OBJECT and leaves no OBJECT.NEW behind, so the file compared at the end
    // can only come from the second run.
    std::filesystem::rename(dir.path / "OBJECT.NEW", dir.path / "OBJECT");
    ASSERT_EQ(kt::runKro(dir.path, {"-o"}).status, 0);
    EXPECT_EQ(kt::readTree(dir.path)["OBJECT.NEW"], original);
}

TEST(Words, Listings)
{
    // "look" and "lookup" share a beginning, and the list is not in alphabetical order. The file
    // and the expected listing are both built from this one list, so a changed word needs no
    // second edit.
    std::vector<std::pair<std::string, std::uint16_t>> words = {
        {"look", 20}, {"lookup", 21}, {"anyword", 1}, {"zebra", 7}};
    const Bytes tok = gw::makeWordsTok(words);
    const std::string listing = gw::wordsListing(words);
    // The success rows add "Done." to this line. The failing rows do not use it, because kro is
    // expected to print the error in its place.
    const std::string converting = "\nConverting WORDS.TOK to WORDS.TXT... ";
    const CliCase cases[] = {
        {.name = "a listing",
            .args = {"-w"},
            .files = {{"WORDS.TOK", tok}},
            .out = converting + "Done.",
            .status = 0,
            .written = {{"WORDS.TXT", Bytes(listing.begin(), listing.end())}}},
        {.name = "an existing WORDS.TXT is replaced",
            .args = {"-w"},
            .files = {{"WORDS.TOK", tok}, {"WORDS.TXT", {1}}},
            .out = converting + "Done.",
            .status = 0,
            .written = {{"WORDS.TXT", Bytes(listing.begin(), listing.end())}}},
        {.name = "no WORDS.TOK", .args = {"-w"}, .out = "\nCouldn't open file: WORDS.TOK\n", .status = 1},
        {.name = "a folder in WORDS.TXT's place",
            .args = {"-w"},
            .files = {{"WORDS.TOK", tok}, {"WORDS.TXT/", {}}},
            .out = "\nCouldn't create outfile!\n",
            .status = 1},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(ExtractComplete, FailedSideFilesGiveStatusOneAndTheStepsGoOn)
{
    gw::Game g;
    g.sig = "G";
    // The one resource of the game; it must come out as LOGIC/LOGIC.0 with the bytes of "logic".
    g.entries[0] = {gw::Resource{0, gw::plainRecord(gw::bytesOf("logic"))}};
    gw::Files files = gw::writeGame(g);
    const std::string steps = "\nPlease wait while extracting...\n"
                              "Extracting LOGIC files... Done.\n"
                              "Extracting PICTURE files... Done.\n"
                              "Extracting VIEW files... Done.\n"
                              "Extracting SOUND files... Done.\n";
    // The three empty folders are listed because no file implies them, while expectCase adds
    // LOGIC/ from the name of the file in it.
    const gw::Files folders = {
        {"LOGIC/LOGIC.0", gw::bytesOf("logic")}, {"PICTURE/", {}}, {"VIEW/", {}}, {"SOUND/", {}}};
    gw::Files withWords = files;
    // A file of 52 zero bytes holds no words but still converts: the expected listing is the 26
    // letter headings alone.
    withWords["WORDS.TOK"] = Bytes(52, 0);
    gw::Files expectWords = folders;
    std::string headings;
    for (char c = 'A'; c <= 'Z'; c++)
        headings += std::string("*** ") + c + "\n";
    expectWords["WORDS.TXT"] = Bytes(headings.begin(), headings.end());
    // The second row has a WORDS.TOK that converts well after OBJECT has failed, so it shows that
    // a later success does not turn the status back to 0.
    const CliCase cases[] = {
        {.name = "no OBJECT, no WORDS.TOK",
            .args = {"-a"},
            .files = files,
            .out = steps + "Couldn't open file: OBJECT\n\nCouldn't open file: WORDS.TOK\n\n\nAll done!",
            .status = 1,
            .written = folders},
        {.name = "no OBJECT only",
            .args = {"-a"},
            .files = withWords,
            .out = steps + "Couldn't open file: OBJECT\n\nConverting WORDS.TOK to WORDS.TXT... Done.\n\nAll done!",
            .status = 1,
            .written = expectWords},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

}  // namespace
