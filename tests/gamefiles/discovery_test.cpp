// Game discovery: the signature from the names of the folder's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fixture_game.h"
#include "kro_runner.h"

namespace {

using kt::CliCase;

const std::string NOT_FOUND = "Could not locate version 3 game files!\n"
                              "Make sure you run KRO in a directory\n"
                              "containing a game which uses AGI v3.\n";

// The demo game's files under another signature.
gw::Files gameAs(const std::string& sig)
{
    gw::Files files;
    // Only a name that starts with DEMO is changed: for ABC, DEMODIR becomes ABCDIR, and for the
    // empty signature it becomes DIR.
    for (const auto& [name, bytes] : gw::fixtureGame().files)
        files[name.rfind("DEMO", 0) == 0 ? sig + name.substr(4) : name] = bytes;
    return files;
}

// Adds more to a copy of files; where both have a name, the bytes from more win.
gw::Files with(gw::Files files, const gw::Files& more)
{
    for (const auto& [name, bytes] : more)
        files[name] = bytes;
    return files;
}

const gw::Bytes& logic0()
{
    // Built on the first call and shared by the cases that expect LOGIC.0 to be written.
    static const gw::Bytes bytes = gw::fixtureGame().extracted["LOGIC/LOGIC.0"];
    return bytes;
}

TEST(Discovery, Cases)
{
    // One byte will do, because the files that get it matter only by their names.
    const gw::Bytes any = {1};
    const std::string ok = "Extracting LOGIC.0... Done.\n";
    // Two prefixes that agree let the run go on, even when both are empty. NOTES alone therefore
    // ends at opening DIR, while ABCDIR with ABCVOL.1 gives ABC against nothing and is not found.
    // ABCDIR.BAK with ABCVOL.01 agrees on ABC, and fails only because there is no ABCDIR to open.
    const CliCase cases[] = {
        {.name = "the game among other files",
            .args = {"-l", "0"},
            .files = with(gameAs("ABC"), {{"README.TXT", any}, {"DIRT", any}}),
            .out = ok,
            .status = 0,
            .written = {{"LOGIC.0", logic0()}}},
        {.name = "a DIR name without a VOL.0 name",
            .args = {"-l", "0"},
            .files = {{"ABCDIR", any}, {"ABCVOL.1", any}},
            .out = NOT_FOUND,
            .status = 1},
        {.name = "a VOL.0 name without a DIR name",
            .args = {"-l", "0"},
            .files = {{"ABCVOL.0", any}},
            .out = NOT_FOUND,
            .status = 1},
        {.name = "not found ends -a too",
            .args = {"-a"},
            .files = {{"ABCDIR", any}},
            .out = "\nPlease wait while extracting...\n" + NOT_FOUND,
            .status = 1},
        {.name = "DIR and VOL.0: the empty signature",
            .args = {"-l", "0"},
            .files = gameAs(""),
            .out = ok,
            .status = 0,
            .written = {{"LOGIC.0", logic0()}}},
        {.name = "no names with the patterns: the empty signature",
            .args = {"-l", "0"},
            .files = {{"NOTES", any}},
            .out = "Error opening file : DIR\n",
            .status = 1},
        {.name = "an empty folder", .args = {"-p", "ALL"}, .out = "Error opening file : DIR\n", .status = 1},
        {.name = "patterns anywhere in the name",
            .args = {"-l", "0"},
            .files = {{"ABCDIR.BAK", any}, {"ABCVOL.01", any}},
            .out = "Error opening file : ABCDIR\n",
            .status = 1},
        {.name = "a name that begins with DIR changes nothing",
            .args = {"-l", "0"},
            .files = with(gameAs("ABC"), {{"DIRECT.TXT", any}}),
            .out = ok,
            .status = 0,
            .written = {{"LOGIC.0", logic0()}}},
        {.name = "the patterns are case-sensitive",
            .args = {"-l", "0"},
            .files = {{"abcdir", any}, {"abcvol.0", any}},
            .out = "Error opening file : DIR\n",
            .status = 1},
        {.name = "a folder is not examined",
            .args = {"-l", "0"},
            .files = {{"ABCDIR/", {}}, {"ABCVOL.0", any}},
            .out = NOT_FOUND,
            .status = 1},
        {.name = "a signature longer than five characters",
            .args = {"-l", "0"},
            .files = gameAs("LONGSIG"),
            .out = ok,
            .status = 0,
            .written = {{"LOGIC.0", logic0()}}},
        {.name = "a prefix longer than nine characters is passed over",
            .args = {"-l", "0"},
            .files = {{"ABCDEFGHIJDIR", any}, {"ABCDEFGHIJVOL.0", any}},
            .out = "Error opening file : DIR\n",
            .status = 1},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

// The names in the order the folder lists them.
std::vector<std::string> listed(const std::filesystem::path& folder)
{
    // The order is whatever the file system gives, so this has to be called after the last file is
    // written and before the run; a file added in between could change it.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Both names must be in the list: one that is missing counts as standing at the end.
bool before(const std::vector<std::string>& names, const std::string& a, const std::string& b)
{
    return std::find(names.begin(), names.end(), a) < std::find(names.begin(), names.end(), b);
}

TEST(Discovery, TheLastListedNamesDecide)
{
    // Two games with signatures of different lengths. A working prefix ends
    // as the last listed name's text over the tail of a longer earlier one:
    // KQ listed before GRA leaves GRA, GRA before KQ leaves KQA. The folder
    // lists in an order of its own, so the expected result is read off the
    // order it actually gives, over enough pairs of names that every outcome
    // is met.
    int overlaid = 0;
    // Counts the two outcomes other than the overlay together: prefixes that disagree, and the
    // longer signature found whole.
    int others = 0;
    for (int i = 0; i < 30; i++) {
        // For i = 0 the pair is AA and QAX, for i = 27 it is BB and QBX. The two never share their
        // first two letters, so the overlay, AAX or BBX here, is never a signature that the folder
        // really has.
        std::string shortSig = {static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26)};
        std::string longSig = {'Q', static_cast<char>('A' + i % 26), 'X'};
        kt::TempDir dir;
        gw::writeFiles(dir.path, with(gameAs(shortSig), gameAs(longSig)));
        std::vector<std::string> names = listed(dir.path);
        std::string overlay = shortSig + longSig.substr(2);
        // A longer name listed last covers the shorter one completely; a shorter one listed last
        // leaves the third letter standing.
        std::string dirPrefix = before(names, shortSig + "DIR", longSig + "DIR") ? longSig : overlay;
        // Worked out apart from the DIR prefix, since the folder may list the two VOL.0 names in
        // the other order.
        std::string volPrefix = before(names, shortSig + "VOL.0", longSig + "VOL.0") ? longSig : overlay;

        std::string expected;
        if (dirPrefix != volPrefix) {
            expected = NOT_FOUND;
            others++;
        } else if (dirPrefix == longSig) {
            expected = "Extracting LOGIC.0... Done.\n";
            others++;
        } else {
            // Both prefixes agree on the overlay, so discovery passes and the run stops at the
            // directory file: with AADIR and QAXDIR in the folder it looks for AAXDIR.
            expected = "Error opening file : " + overlay + "DIR\n";
            overlaid++;
        }
        kt::RunResult result = kt::runKro(dir.path, {"-l", "0"});
        EXPECT_EQ(result.out, kt::BANNER + expected) << "DIR prefix " << dirPrefix << ", VOL.0 prefix " << volPrefix;
    }
    // Without these a folder order that never gave an overlay would pass unnoticed. Even a listing
    // sorted by name meets both: AADIR comes before QAXDIR, but RADIR (i = 17) comes after QRXDIR.
    EXPECT_GT(overlaid, 0);
    EXPECT_GT(others, 0);
}

TEST(Discovery, TwoGamesOfOneLength)
{
    kt::TempDir dir;
    gw::writeFiles(dir.path, with(gameAs("ABC"), gameAs("XYZ")));
    std::vector<std::string> names = listed(dir.path);
    // With equal lengths nothing of the earlier name is left over, so each prefix is simply the
    // signature listed last.
    std::string dirSig = before(names, "ABCDIR", "XYZDIR") ? "XYZ" : "ABC";
    std::string volSig = before(names, "ABCVOL.0", "XYZVOL.0") ? "XYZ" : "ABC";
    kt::RunResult result = kt::runKro(dir.path, {"-l", "0"});
    // Both games hold the same files under different names, so the output is the same whichever of
    // them is chosen; only a DIR and a VOL.0 name from different games make the run fail.
    EXPECT_EQ(result.out, kt::BANNER + (dirSig == volSig ? "Extracting LOGIC.0... Done.\n" : NOT_FOUND));
    EXPECT_EQ(result.status, dirSig == volSig ? 0 : 1);
}

}  // namespace
