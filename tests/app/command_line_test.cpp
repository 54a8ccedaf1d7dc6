// The command line: every form, its texts and its exit statuses.
#include <gtest/gtest.h>

#include "demo_game.h"
#include "kro_runner.h"

namespace {

using kt::CliCase;

// Runs kro on tables of command lines and compares its output, exit status and written files with
// the expected ones. Each test fills an array of CliCase rows and passes them one at a time to
// kt::expectCase. A row holds, in order, a name, the arguments, the game's files, the output, the
// status and the files written, and its last member stays empty. Status 2 means the command line
// was refused, 1 that an accepted one failed, and 0 success or the usage text.
const std::string USAGE = "\nUsage: kro -l[2] logicnumber\n"
                          "       kro -s soundnumber\n"
                          "       kro -v viewnumber\n"
                          "       kro -p[2] picturenumber\n"
                          "       kro -o\n"
                          "       kro -w\n"
                          "       kro -a\n\n"
                          "You can use \"ALL\" instead of number to extract all files..\n";

const std::string NO_DIR = "Error opening file : DIR\n";

std::string extracting(const std::string& name) { return "Extracting " + name + "... Done.\n"; }

TEST(CommandLine, WrongAndEmptyCommandLines)
{
    // The space before the colon depends on the number of arguments: -l alone gives "Invalid
    // option: -l", while -l3 5 gives "Invalid option : -l3". With two arguments the text also
    // shows which check comes first: -l3 -3 is refused for its third character, -x -3 for its
    // number.
    const CliCase cases[] = {
        {"no argument: the usage text", {}, {}, USAGE, 0, {}, {}},
        {"three arguments: the banner alone", {"-l", "1", "2"}, {}, "", 2, {}, {}},
        {"one character", {"a"}, {}, "Invalid option: a\n", 2, {}, {}},
        {"upper case", {"-A"}, {}, "Invalid option: -A\n", 2, {}, {}},
        {"a two-argument letter alone", {"-l"}, {}, "Invalid option: -l\n", 2, {}, {}},
        {"an empty argument", {""}, {}, "Invalid option: \n", 2, {}, {}},
        {"-o with a number", {"-o", "5"}, {}, "Invalid option : -o\n", 2, {}, {}},
        {"-a with ALL", {"-a", "ALL"}, {}, "Invalid option : -a\n", 2, {}, {}},
        {"no leading -", {"l", "5"}, {}, "Invalid option : l\n", 2, {}, {}},
        {"a third character other than 2", {"-l3", "5"}, {}, "Invalid option : -l3\n", 2, {}, {}},
        {"an unknown letter with 2", {"-x2", "5"}, {}, "Invalid option : -x2\n", 2, {}, {}},
        {"an unknown letter with ALL", {"-x", "ALL"}, {}, "Invalid option : -x\n", 2, {}, {}},
        {"a lone -", {"-", "5"}, {}, "Invalid option : -\n", 2, {}, {}},
        {"a negative number", {"-l", "-3"}, {}, "File number must be a postive number\n", 2, {}, {}},
        {"the number is judged before the letter", {"-x", "-3"}, {}, "File number must be a postive number\n", 2, {},
            {}},
        {"the third character is judged before the number", {"-l3", "-3"}, {}, "Invalid option : -l3\n", 2, {}, {}},
        {"a number below the int range", {"-l", "-99999999999"}, {}, "File number must be a postive number\n", 2, {},
            {}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(CommandLine, OneLetterOperationsLookOnlyAtTheSecondCharacter)
{
    const std::string noGame = "\nPlease wait while extracting...\n" + NO_DIR;
    // These rows supply no game files, so a recognised operation ends in its own file error with
    // status 1, where an unknown one would give status 2. That is how /a, xa and -all show that
    // the other characters are ignored.
    const CliCase cases[] = {
        {"-a", {"-a"}, {}, noGame, 1, {}, {}},
        {"/a", {"/a"}, {}, noGame, 1, {}, {}},
        {"xa", {"xa"}, {}, noGame, 1, {}, {}},
        {"-all", {"-all"}, {}, noGame, 1, {}, {}},
        {"-o", {"-o"}, {}, "Couldn't open file: OBJECT\n", 1, {}, {}},
        {"-ox", {"-ox"}, {}, "Couldn't open file: OBJECT\n", 1, {}, {}},
        {"-w", {"-w"}, {}, "\nCouldn't open file: WORDS.TOK\n", 1, {}, {}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(CommandLine, NumbersReadAsAtoiReadsThem)
{
    gw::DemoGame demo = gw::demoGame();
    const gw::Bytes& logic0 = demo.extracted["LOGIC/LOGIC.0"];
    const gw::Bytes& logic2 = demo.extracted["LOGIC/LOGIC.2"];
    const gw::Bytes& logic5 = demo.extracted["LOGIC/LOGIC.5"];
    // The file name in the output comes from the number as read, not as typed: 5abc extracts
    // LOGIC.5. Lower-case all is not the word ALL, so it reads as 0. 99999999999 stops at the
    // largest int, which is a valid number without a resource, hence status 1 and not 2.
    const CliCase cases[] = {
        {"abc reads as 0", {"-l", "abc"}, demo.files, extracting("LOGIC.0"), 0, {{"LOGIC.0", logic0}}, {}},
        {"all reads as 0", {"-l", "all"}, demo.files, extracting("LOGIC.0"), 0, {{"LOGIC.0", logic0}}, {}},
        {"digits up to the first other character", {"-l", "5abc"}, demo.files, extracting("LOGIC.5"), 0,
            {{"LOGIC.5", logic5}}, {}},
        {"a plus sign", {"-l", "+2"}, demo.files, extracting("LOGIC.2"), 0, {{"LOGIC.2", logic2}}, {}},
        {"leading blanks", {"-l", "  5"}, demo.files, extracting("LOGIC.5"), 0, {{"LOGIC.5", logic5}}, {}},
        {"a number past the int range stops at its bound", {"-l", "99999999999"}, demo.files,
            "Resource file doesn't exist\n", 1, {}, {}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(CommandLine, ConversionFlag)
{
    gw::DemoGame demo = gw::demoGame();
    // Only the first three characters of the option count, so -l22 acts as -l2. The 2 is accepted
    // after v and s although the usage text does not offer it, and the bytes expected there are
    // the plain extracted ones.
    const CliCase cases[] = {
        {"-l2", {"-l2", "0"}, demo.files, extracting("LOGIC.0"), 0, {{"LOGIC.0", demo.v2Logics["LOGIC.0"]}}, {}},
        {"-l22 is -l2", {"-l22", "0"}, demo.files, extracting("LOGIC.0"), 0, {{"LOGIC.0", demo.v2Logics["LOGIC.0"]}},
            {}},
        {"-l leaves the text as it is", {"-l", "0"}, demo.files, extracting("LOGIC.0"), 0,
            {{"LOGIC.0", demo.extracted["LOGIC/LOGIC.0"]}}, {}},
        // VIEW 1 and SOUND 0 are LZW-compressed: with the flag they would be changed.
        {"-v2 extracts with the flag off", {"-v2", "1"}, demo.files, extracting("VIEW.1"), 0,
            {{"VIEW.1", demo.extracted["VIEW/VIEW.1"]}}, {}},
        {"-s2 extracts with the flag off", {"-s2", "0"}, demo.files, extracting("SOUND.0"), 0,
            {{"SOUND.0", demo.extracted["SOUND/SOUND.0"]}}, {}},
        {"-p2 on a picture-compressed record", {"-p2", "1"}, demo.files, extracting("PICTURE.1"), 0,
            {{"PICTURE.1", demo.extracted["PICTURE/PICTURE.1"]}}, {}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(CommandLine, AllExtractsEveryResourceOfTheType)
{
    gw::DemoGame demo = gw::demoGame();
    gw::Files logics;
    gw::Files v2;
    // rfind with position 0 can match only at the start, so this keeps LOGIC/LOGIC.0 and passes
    // over VIEW/VIEW.1.
    for (const auto& [name, bytes] : demo.extracted)
        if (name.rfind("LOGIC/", 0) == 0)
            logics[name] = bytes;
    for (const auto& [name, bytes] : demo.v2Logics)
        v2["LOGIC/" + name] = bytes;
    // -l ALL and -l2 ALL print the same line, so only the written files tell them apart. The
    // sounds are named by hand: a sound added to the demo needs an entry here too.
    const CliCase cases[] = {
        {"-l ALL", {"-l", "ALL"}, demo.files, "Extracting LOGIC files... Done.\n", 0, logics, {}},
        {"-l2 ALL", {"-l2", "ALL"}, demo.files, "Extracting LOGIC files... Done.\n", 0, v2, {}},
        {"-s ALL", {"-s", "ALL"}, demo.files, "Extracting SOUND files... Done.\n", 0,
            {{"SOUND/SOUND.0", demo.extracted["SOUND/SOUND.0"]}, {"SOUND/SOUND.1", demo.extracted["SOUND/SOUND.1"]}},
            {}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

}  // namespace
