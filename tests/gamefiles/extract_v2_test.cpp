// Extraction from version-2 games: every mode gives the files and texts it
// gives on version 3, and damaged directories and records are met the same
// way.
#include <gtest/gtest.h>

#include "game_writer.h"
#include "kro_runner.h"

namespace {

using gw::Bytes;
using kt::CliCase;

const Bytes CODE = gw::hex("0C 01 12 03 FF");
// The empty string in the middle gives the logic a message with no text, so an entry that has
// nothing to decipher is covered beside ones that do.
const Bytes LOGIC_V2 = gw::makeLogicV2(CODE, {"Hello there.", "", "A message long enough to need the key twice."});
const Bytes PICTURE = gw::makePicture(5, 600);
const Bytes VIEW = gw::makeView(9, 3);
const Bytes SOUND = gw::makeText(4, 300);

// Each resource names its volume here, and the tests below depend on that choice: logic 2 and
// sound 1 share VOL.1, so damage to that file leaves logics 0 and 255 readable.
gw::Resource at(int volume, const Bytes& bytes) { return {volume, gw::plainRecord(bytes)}; }

// Game V: logics 0 and 2 (the second in VOL.1) and 255, 1 empty; a
// picture; a view; sound 0 empty, sound 1 in VOL.1; OBJECT and WORDS.TOK.
gw::Game gameV()
{
    gw::Game game;
    // The signature becomes a prefix of the version-3 file names, as in BOTHDIR further down;
    // version-2 names such as LOGDIR and VOL.1 don't carry it.
    game.sig = "V";
    // All 256 slots exist before any is filled, so index 255 can be assigned directly and every
    // logic not set below stays an empty entry.
    game.entries[0].assign(256, std::nullopt);
    game.entries[0][0] = at(0, LOGIC_V2);
    game.entries[0][2] = at(1, LOGIC_V2);
    game.entries[0][255] = at(0, gw::makeLogicV2(CODE, {"The last."}));
    game.entries[1] = {at(0, PICTURE)};
    game.entries[2] = {at(0, VIEW)};
    // Sound 1 has to stay the last record of VOL.1, after logic 2: the damage tests cut bytes off
    // the end of that volume and expect only this sound to lose them.
    game.entries[3] = {std::nullopt, at(1, SOUND)};
    return game;
}

gw::Files withSideFiles(gw::Files files)
{
    files["OBJECT"] = gw::makeObject({{"key", 1}, {"lamp", 2}});
    files["WORDS.TOK"] = gw::makeWordsTok({{"look", 20}, {"key", 30}});
    return files;
}

std::string done(const std::string& name) { return "Extracting " + name + "... Done.\n"; }

TEST(ExtractV2, EveryModeAsOnVersionThree)
{
    // The same resources stored as they stand in a version-3 game: every
    // mode prints the same texts, ends with the same status and writes the
    // same files.
    const gw::Files v2 = withSideFiles(gw::writeGameV2(gameV()));
    const gw::Files v3 = withSideFiles(gw::writeGame(gameV()));
    // Logic 256 is one past the highest entry, and logic 1 and sound 0 are empty ones, so refusals
    // are compared as well as successful extractions.
    const std::vector<std::vector<std::string>> modes = {{"-l", "0"}, {"-l2", "0"}, {"-l", "1"}, {"-l", "255"},
        {"-l", "256"}, {"-p", "0"}, {"-p2", "0"}, {"-v", "0"}, {"-s", "1"}, {"-s", "0"}, {"-l", "ALL"}, {"-s", "ALL"},
        {"-o"}, {"-w"}, {"-a"}};
    for (const auto& args : modes) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        // Fresh folders for each mode keep the output of one mode from being counted as the output
        // of the next.
        kt::TempDir two;
        kt::TempDir three;
        gw::writeFiles(two.path, v2);
        gw::writeFiles(three.path, v3);
        const kt::RunResult a = kt::runKro(two.path, args);
        const kt::RunResult b = kt::runKro(three.path, args);
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.err, "");
        gw::Files fromTwo;
        // The two games differ in their own file names, so whole folders can't be compared. Names
        // that were there before the run are dropped and only what the run added remains.
        for (auto& [name, bytes] : kt::readTree(two.path))
            if (!v2.count(name))
                fromTwo[name] = bytes;
        gw::Files fromThree;
        for (auto& [name, bytes] : kt::readTree(three.path))
            if (!v3.count(name))
                fromThree[name] = bytes;
        EXPECT_TRUE(fromTwo == fromThree);
    }
    // And what they are.
    const gw::Files files = gw::writeGameV2(gameV());
    const CliCase cases[] = {
        {.name = "a logic as it stands, its text enciphered",
            .args = {"-l", "0"},
            .files = files,
            .out = done("LOGIC.0"),
            .written = {{"LOGIC.0", LOGIC_V2}}},
        {.name = "-l2 gives the same bytes",
            .args = {"-l2", "2"},
            .files = files,
            .out = done("LOGIC.2"),
            .written = {{"LOGIC.2", LOGIC_V2}}},
        {.name = "an empty entry",
            .args = {"-l", "1"},
            .files = files,
            .out = "Resource file doesn't exist\n",
            .status = 1},
        {.name = "every view",
            .args = {"-v", "ALL"},
            .files = files,
            .out = "Extracting VIEW files... Done.\n",
            .written = {{"VIEW/", {}}, {"VIEW/VIEW.0", VIEW}}},
        {.name = "a type without its directory file: no resources",
            .args = {"-p", "ALL"},
            .files = gw::with(files, {{"PICDIR", {}}}),
            .out = "Extracting PICTURE files... Done.\n",
            .written = {{"PICTURE/", {}}}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(ExtractV2, DamagedGamesAsOnVersionThree)
{
    const gw::Files files = gw::writeGameV2(gameV());
    const std::string corrupt = "Error: The DIR file appears to be corrupt.\n"
                                "       Resource is not at the specified location.\n";
    gw::Files wrongSig = files;
    // Logic 2 is the first record of VOL.1, so its signature starts at byte 0 of the file.
    wrongSig["VOL.1"][0] = 0x34;
    gw::Files cut = files;
    // Three bytes are left, which is less than the logic 2 record, so the offset stored for sound
    // 1 now lies beyond the end of the file.
    cut["VOL.1"].resize(3);
    gw::Files shortRecord = files;
    shortRecord["VOL.1"].resize(shortRecord["VOL.1"].size() - 10);
    Bytes shortSound = SOUND;  // the last record of VOL.1
    // The count must match the 10 bytes cut from VOL.1 above: the record's header still gives the
    // full length, so the output keeps its size and ends in 10 zeros.
    std::fill(shortSound.end() - 10, shortSound.end(), 0);
    gw::Files missingVolume = files;
    // Directory entries take three bytes, so logic 2 starts at byte 2 * 3 = 6. The high four bits
    // hold the volume, 0x30 >> 4 = 3, and the low four are the top bits of the offset, here 0. The
    // game has only volumes 0 and 1.
    missingVolume["LOGDIR"][6] = 0x30;  // logic 2 in VOL.3
    gw::Files noPicDir = files;
    noPicDir.erase("PICDIR");
    const CliCase cases[] = {
        {.name = "a record without its signature", .args = {"-l", "2"}, .files = wrongSig, .out = corrupt, .status = 1},
        {.name = "a record without its signature, among all",
            .args = {"-l", "ALL"},
            .files = wrongSig,
            .out = "Extracting LOGIC files... \nWarning: LOGIC.2 was not extracted because of an incorrect DIR "
                   "entry.Done.\n",
            .status = 1,
            .written = {{"LOGIC/", {}}, {"LOGIC/LOGIC.0", LOGIC_V2},
                {"LOGIC/LOGIC.255", gw::makeLogicV2(CODE, {"The last."})}}},
        {.name = "a record past its volume's end", .args = {"-s", "1"}, .files = cut, .out = corrupt, .status = 1},
        {.name = "a record cut short: the missing bytes are zero",
            .args = {"-s", "1"},
            .files = shortRecord,
            .out = done("SOUND.1"),
            .written = {{"SOUND.1", shortSound}}},
        {.name = "a missing volume",
            .args = {"-l", "2"},
            .files = missingVolume,
            .out = "Error!\nCannot open VOL.3.",
            .status = 1},
        {.name = "a missing directory file",
            .args = {"-p", "0"},
            .files = noPicDir,
            .out = "Resource file doesn't exist\n",
            .status = 1},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);

    // A directory of two bytes more than its whole entries: said once, and
    // the whole entries read.
    kt::TempDir dir;
    gw::Files ragged = files;
    // Two bytes can't make up a three-byte entry, so they are left over whatever the number of
    // entries before them.
    ragged["VIEWDIR"].insert(ragged["VIEWDIR"].end(), {0x00, 0x00});
    gw::writeFiles(dir.path, ragged);
    const kt::RunResult result = kt::runKro(dir.path, {"-v", "ALL"});
    EXPECT_EQ(result.out, kt::BANNER + "Extracting VIEW files... Done.\n");
    EXPECT_EQ(result.err,
        "kro: VIEWDIR: 2 bytes after its last whole entry (a damaged directory); the whole entries are read\n");
    // The message on standard error is only a warning, and the run still counts as a success.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(kt::readTree(dir.path)["VIEW/VIEW.0"], VIEW);
}

TEST(ExtractV2, AFolderOfBothVersionsIsReadAsVersionThree)
{
    // The version-2 names once confused the search for the version-3 game.
    gw::Game three = gameV();
    three.sig = "BOTH";
    // This view differs from the one in the version-2 game, so the bytes of VIEW.0 show which of
    // the two games was read.
    three.entries[2] = {at(0, gw::makeView(4, 2))};
    gw::Files files = gw::writeGameV2(gameV());
    // The prefixed names don't collide with the version-2 ones, so both games lie complete in the
    // folder.
    for (auto& [name, bytes] : gw::writeGame(three))
        files[name] = bytes;
    kt::TempDir dir;
    gw::writeFiles(dir.path, files);
    const kt::RunResult result = kt::runKro(dir.path, {"-v", "0"});
    EXPECT_EQ(result.out, kt::BANNER + done("VIEW.0"));
    EXPECT_EQ(
        result.err, "kro: BOTHDIR is a version-3 game: the version-2 directory files beside it were left alone\n");
    EXPECT_EQ(kt::readTree(dir.path)["VIEW.0"], gw::makeView(4, 2));

    // A version-3 game of signature LOG has a LOGDIR of its own.
    three.sig = "LOG";
    kt::TempDir log;
    gw::writeFiles(log.path, gw::writeGame(three));
    const kt::RunResult own = kt::runKro(log.path, {"-v", "0"});
    EXPECT_EQ(own.out, kt::BANNER + done("VIEW.0"));
    // Silence matters here: LOGDIR is this game's own directory, and must not be reported as a
    // version-2 file left beside it.
    EXPECT_EQ(own.err, "");
}

}  // namespace
