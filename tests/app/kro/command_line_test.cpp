// The command line: every form, its texts and its exit statuses.
#include <gtest/gtest.h>

#include "fixture_game.h"
#include "kro_runner.h"

namespace {

using kt::CliCase;

// Checks how kro reads its command line, from refused options to whole-type extraction, by
// comparing output, exit status and written files with tables of expected values. Each test builds
// CliCase rows with named members and gives them in turn to kt::expectCase; a member that a row
// leaves out keeps its default, so a row without files runs with no game. Tests that need
// resources take both the input files and the expected bytes from one gw::fixtureGame() result,
// which keeps the two in step. Status 2 stands for a refused command line, 1 for an accepted one
// that fails, 0 for success or the usage text.
const std::string USAGE = "\nUsage: kro -l[2] logicnumber\n"
                          "       kro -s soundnumber\n"
                          "       kro -v viewnumber\n"
                          "       kro -p[2] picturenumber\n"
                          "       kro -o\n"
                          "       kro -w\n"
                          "       kro -a\n\n"
                          "You can use \"ALL\" instead of number to extract all files..\n";

// What -a ends with when there is no game to extract; the rows that expect it supply no files.
const std::string NO_DIR = "Error opening file : DIR\n";

// The name is given without a folder, as a single resource is written: LOGIC.0 here, but
// LOGIC/LOGIC.0 with ALL.
std::string extracting(const std::string& name) { return "Extracting " + name + "... Done.\n"; }

TEST(CommandLine, WrongAndEmptyCommandLines)
{
    // Named members must follow the order in which CliCase declares them, or the row does not
    // compile. The expected text leaves out the banner, which is why the row with three arguments
    // has an empty out. Two forms of the message are in use: "Invalid option: " for a lone
    // argument and "Invalid option : " when a second one follows. For two arguments the checks run
    // from the third character to the number to the letter, as -l3 -3 and -x -3 show.
    const CliCase cases[] = {
        {.name = "no argument: the usage text", .out = USAGE, .status = 0},
        {.name = "three arguments: the banner alone", .args = {"-l", "1", "2"}, .out = "", .status = 2},
        {.name = "one character", .args = {"a"}, .out = "Invalid option: a\n", .status = 2},
        {.name = "upper case", .args = {"-A"}, .out = "Invalid option: -A\n", .status = 2},
        {.name = "a two-argument letter alone", .args = {"-l"}, .out = "Invalid option: -l\n", .status = 2},
        {.name = "an empty argument", .args = {""}, .out = "Invalid option: \n", .status = 2},
        {.name = "-o with a number", .args = {"-o", "5"}, .out = "Invalid option : -o\n", .status = 2},
        {.name = "-a with ALL", .args = {"-a", "ALL"}, .out = "Invalid option : -a\n", .status = 2},
        {.name = "no leading -", .args = {"l", "5"}, .out = "Invalid option : l\n", .status = 2},
        {.name = "a third character other than 2", .args = {"-l3", "5"}, .out = "Invalid option : -l3\n", .status = 2},
        {.name = "an unknown letter with 2", .args = {"-x2", "5"}, .out = "Invalid option : -x2\n", .status = 2},
        {.name = "an unknown letter with ALL", .args = {"-x", "ALL"}, .out = "Invalid option : -x\n", .status = 2},
        {.name = "a lone -", .args = {"-", "5"}, .out = "Invalid option : -\n", .status = 2},
        {.name = "a negative number",
            .args = {"-l", "-3"},
            .out = "File number must be a postive number\n",
            .status = 2},
        {.name = "the number is judged before the letter",
            .args = {"-x", "-3"},
            .out = "File number must be a postive number\n",
            .status = 2},
        {.name = "the third character is judged before the number",
            .args = {"-l3", "-3"},
            .out = "Invalid option : -l3\n",
            .status = 2},
        {.name = "a number below the int range",
            .args = {"-l", "-99999999999"},
            .out = "File number must be a postive number\n",
            .status = 2},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(CommandLine, OneLetterOperationsLookOnlyAtTheSecondCharacter)
{
    // The waiting line comes before the error because -a announces itself before it finds that DIR
    // cannot be opened.
    const std::string noGame = "\nPlease wait while extracting...\n" + NO_DIR;
    // Status 1 with a file error proves that the operation was recognised, since an unknown option
    // gives status 2. So -all runs as -a, and -ox as -o.
    const CliCase cases[] = {
        {.name = "-a", .args = {"-a"}, .out = noGame, .status = 1},
        {.name = "/a", .args = {"/a"}, .out = noGame, .status = 1},
        {.name = "xa", .args = {"xa"}, .out = noGame, .status = 1},
        {.name = "-all", .args = {"-all"}, .out = noGame, .status = 1},
        {.name = "-o", .args = {"-o"}, .out = "Couldn't open file: OBJECT\n", .status = 1},
        {.name = "-ox", .args = {"-ox"}, .out = "Couldn't open file: OBJECT\n", .status = 1},
        {.name = "-w", .args = {"-w"}, .out = "\nCouldn't open file: WORDS.TOK\n", .status = 1},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(CommandLine, NumbersReadAsAtoiReadsThem)
{
    gw::FixtureGame demo = gw::fixtureGame();
    const gw::Bytes& logic0 = demo.extracted["LOGIC/LOGIC.0"];
    const gw::Bytes& logic2 = demo.extracted["LOGIC/LOGIC.2"];
    const gw::Bytes& logic5 = demo.extracted["LOGIC/LOGIC.5"];
    // Reading stops at the first character that is not a digit, after any blanks and a sign: "  5"
    // and 5abc both give 5, +2 gives 2, and abc, with no digits, gives 0. 99999999999 becomes
    // 2147483647 where int has 32 bits; it passes as a number and fails only because no such
    // resource exists.
    const CliCase cases[] = {
        {.name = "abc reads as 0",
            .args = {"-l", "abc"},
            .files = demo.files,
            .out = extracting("LOGIC.0"),
            .status = 0,
            .written = {{"LOGIC.0", logic0}}},
        {.name = "all reads as 0",
            .args = {"-l", "all"},
            .files = demo.files,
            .out = extracting("LOGIC.0"),
            .status = 0,
            .written = {{"LOGIC.0", logic0}}},
        {.name = "digits up to the first other character",
            .args = {"-l", "5abc"},
            .files = demo.files,
            .out = extracting("LOGIC.5"),
            .status = 0,
            .written = {{"LOGIC.5", logic5}}},
        {.name = "a plus sign",
            .args = {"-l", "+2"},
            .files = demo.files,
            .out = extracting("LOGIC.2"),
            .status = 0,
            .written = {{"LOGIC.2", logic2}}},
        {.name = "leading blanks",
            .args = {"-l", "  5"},
            .files = demo.files,
            .out = extracting("LOGIC.5"),
            .status = 0,
            .written = {{"LOGIC.5", logic5}}},
        {.name = "a number past the int range stops at its bound",
            .args = {"-l", "99999999999"},
            .files = demo.files,
            .out = "Resource file doesn't exist\n",
            .status = 1},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(CommandLine, ConversionFlag)
{
    gw::FixtureGame demo = gw::fixtureGame();
    // LOGIC.0 is expected in two forms: from v2Logics with the flag, from extracted without it.
    // The view, sound and picture rows expect the extracted bytes even though their option ends in
    // 2.
    const CliCase cases[] = {
        {.name = "-l2",
            .args = {"-l2", "0"},
            .files = demo.files,
            .out = extracting("LOGIC.0"),
            .status = 0,
            .written = {{"LOGIC.0", demo.v2Logics["LOGIC.0"]}}},
        {.name = "-l22 is -l2",
            .args = {"-l22", "0"},
            .files = demo.files,
            .out = extracting("LOGIC.0"),
            .status = 0,
            .written = {{"LOGIC.0", demo.v2Logics["LOGIC.0"]}}},
        {.name = "-l leaves the text as it is",
            .args = {"-l", "0"},
            .files = demo.files,
            .out = extracting("LOGIC.0"),
            .status = 0,
            .written = {{"LOGIC.0", demo.extracted["LOGIC/LOGIC.0"]}}},
        // VIEW 1 and SOUND 0 are LZW-compressed: with the flag they would be changed.
        {.name = "-v2 extracts with the flag off",
            .args = {"-v2", "1"},
            .files = demo.files,
            .out = extracting("VIEW.1"),
            .status = 0,
            .written = {{"VIEW.1", demo.extracted["VIEW/VIEW.1"]}}},
        {.name = "-s2 extracts with the flag off",
            .args = {"-s2", "0"},
            .files = demo.files,
            .out = extracting("SOUND.0"),
            .status = 0,
            .written = {{"SOUND.0", demo.extracted["SOUND/SOUND.0"]}}},
        {.name = "-p2 on a picture-compressed record",
            .args = {"-p2", "1"},
            .files = demo.files,
            .out = extracting("PICTURE.1"),
            .status = 0,
            .written = {{"PICTURE.1", demo.extracted["PICTURE/PICTURE.1"]}}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(CommandLine, AllExtractsEveryResourceOfTheType)
{
    gw::FixtureGame demo = gw::fixtureGame();
    gw::Files logics;
    gw::Files v2;
    // The whole path is kept as the key, because ALL writes into a folder named after the type.
    // Position 0 ties the match to the start of the name.
    for (const auto& [name, bytes] : demo.extracted)
        if (name.rfind("LOGIC/", 0) == 0)
            logics[name] = bytes;
    // The keys of v2Logics have no folder, so LOGIC.0 becomes LOGIC/LOGIC.0 to match what ALL
    // writes.
    for (const auto& [name, bytes] : demo.v2Logics)
        v2["LOGIC/" + name] = bytes;
    // Both logic rows expect the same output line, and the files alone show whether the flag took
    // effect. The sound row lists its two files itself, so it has to grow with the fixture game's
    // sounds, while the logic rows follow by themselves.
    const CliCase cases[] = {
        {.name = "-l ALL",
            .args = {"-l", "ALL"},
            .files = demo.files,
            .out = "Extracting LOGIC files... Done.\n",
            .status = 0,
            .written = logics},
        {.name = "-l2 ALL",
            .args = {"-l2", "ALL"},
            .files = demo.files,
            .out = "Extracting LOGIC files... Done.\n",
            .status = 0,
            .written = v2},
        {.name = "-s ALL",
            .args = {"-s", "ALL"},
            .files = demo.files,
            .out = "Extracting SOUND files... Done.\n",
            .status = 0,
            .written = {{"SOUND/SOUND.0", demo.extracted["SOUND/SOUND.0"]},
                {"SOUND/SOUND.1", demo.extracted["SOUND/SOUND.1"]}}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

}  // namespace
