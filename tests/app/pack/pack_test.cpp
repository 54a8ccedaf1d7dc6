// kro-pack end to end: the round trip through kro -a on every game the
// tests and the benchmark write, the records it chooses as an outside
// reader sees them, version 2, the volumes' limits, and every error.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <sys/stat.h>

#include "fixture_game.h"
#include "game_reader.h"
#include "game_writer.h"
#include "kro_runner.h"
#include "large_game.h"

namespace {

using gw::Bytes;
using gw::Files;

// What kro-pack says when it enciphers OBJECT with the built-in key.
const std::string KEY_LINE = "kro-pack: OBJECT enciphered with kro's built-in text key, which no interpreter uses: set "
                             "KRO_TEXT_KEY to the key of the game's interpreter (\"Avis Durgan\" for Sierra's) for it "
                             "to read them\n";

kt::RunResult pack(const std::filesystem::path& folder, const std::vector<std::string>& args)
{
    return kt::runProgram(KRO_PACK_BINARY, folder, args);
}

// What kro -a writes: the type folders' files, OBJECT.NEW and WORDS.TXT.
Files layoutOf(const std::filesystem::path& folder)
{
    Files layout;
    for (auto& [name, bytes] : kt::readTree(folder))
        if (name.find('/') != std::string::npos || name == "OBJECT.NEW" || name == "WORDS.TXT")
            layout[name] = bytes;
    return layout;
}

// The game's own files: those at the top that are no layout.
Files gameOf(const std::filesystem::path& folder)
{
    Files game;
    for (auto& [name, bytes] : kt::readTree(folder))
        if (name.find('/') == std::string::npos && name != "OBJECT.NEW" && name != "WORDS.TXT")
            game[name] = bytes;
    return game;
}

// kro -a, kro-pack into an empty folder, kro -a there: the same layout;
// packing again gives the same bytes, and so does packing the packed
// game's layout. Returns the packed game.
Files expectRoundTrip(const Files& game, const std::string& sig)
{
    kt::TempDir original;
    gw::writeFiles(original.path, game);
    EXPECT_EQ(kt::runKro(original.path, {"-a"}).status, 0);
    const Files layout = layoutOf(original.path);

    kt::TempDir packed;
    kt::RunResult result = pack(original.path, {"-s", sig, "-o", packed.path.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    Files packedGame = gameOf(packed.path);
    EXPECT_EQ(kt::runKro(packed.path, {"-a"}).status, 0);
    EXPECT_TRUE(layoutOf(packed.path) == layout) << "the layout after the round trip";

    kt::TempDir again;
    pack(original.path, {"-s", sig, "-o", again.path.string()});
    EXPECT_TRUE(gameOf(again.path) == packedGame) << "packing twice";
    kt::TempDir repacked;
    pack(packed.path, {"-s", sig, "-o", repacked.path.string()});
    EXPECT_TRUE(gameOf(repacked.path) == packedGame) << "packing the packed game's layout";
    return packedGame;
}

TEST(Pack, TheRoundTripOfEveryGame)
{
    {
        SCOPED_TRACE("the bundled demo");
        const Files demo = kt::readTree(KRO_DEMO_DIR);
        EXPECT_TRUE(expectRoundTrip(demo, "DEMO") == demo) << "the demo is kro-pack's own output";
    }
    {
        SCOPED_TRACE("the fixture game");
        const Files packed = expectRoundTrip(gw::fixtureGame().files, "DEMO");
        EXPECT_EQ(packed.count("OBJECT"), 1u);
        EXPECT_TRUE(packed.at("OBJECT") == gw::fixtureGame().files.at("OBJECT"));
        EXPECT_TRUE(packed.at("WORDS.TOK") == gw::fixtureGame().files.at("WORDS.TOK"));
    }
    for (auto [entries, seed] : {std::pair{256, 1u}, std::pair{64, 2u}}) {
        SCOPED_TRACE("the benchmark's game of " + std::to_string(entries) + " entries");
        const Files original = bench::largeGame(entries, seed);
        const Files packed = expectRoundTrip(original, "BIG");
        // No larger than the game's own volumes.
        std::size_t before = 0;
        std::size_t after = 0;
        for (const auto& [name, bytes] : original)
            before += name.find("VOL.") != std::string::npos ? bytes.size() : 0;
        for (const auto& [name, bytes] : packed)
            after += name.find("VOL.") != std::string::npos ? bytes.size() : 0;
        EXPECT_LE(after, before);
    }
    {
        // As real games have: a logic stored as it stands with its text
        // enciphered, and one LZW-compressed, a picture in each form.
        SCOPED_TRACE("a game of every record form");
        gw::Game game{"MIX", {}};
        const Bytes secret = gw::makeLogicV2(gw::hex("65 01 00"), {"A secret.", "Another."});
        game.entries[0] = {gw::Resource{0, gw::plainRecord(secret)},
            gw::Resource{0, gw::lzwRecord(gw::makeLogic(gw::hex("65 01 00"), {"Plain."}))}};
        game.entries[1] = {std::nullopt, gw::Resource{1, gw::pictureRecord(gw::makePicture(3, 900))},
            gw::Resource{1, gw::lzwRecord(gw::hex("F0 1F FF"))}};
        game.entries[2] = {gw::Resource{0, gw::lzwRecord(gw::makeView(5, 4))}};
        game.entries[3] = {gw::Resource{1, gw::plainRecord(gw::makeSound({gw::toneNote(10, 300, 2)}))}};
        Files files = gw::writeGame(game);
        files["OBJECT"] = gw::makeObject({{"key", 1}});
        files["WORDS.TOK"] = gw::makeWordsTok({{"look", 20}, {"key", 30}});
        const Files packed = expectRoundTrip(files, "MIX");
        const kt::GameRecords records = kt::readV3Records(packed, "MIX");
        ASSERT_EQ(records[0].size(), 2u);
        ASSERT_TRUE(records[0][0] && records[0][1]);
        EXPECT_EQ(records[0][0]->compType, 0) << "the enciphered logic as it stands";
        EXPECT_TRUE(records[0][0]->stored == secret);
        EXPECT_NE(records[0][1]->stored.size(), records[0][1]->decompSize) << "the plain logic LZW-compressed";
        ASSERT_TRUE(records[1][1] && records[1][2]);
        EXPECT_EQ(records[1][1]->compType, 0x80);
        EXPECT_EQ(records[1][2]->compType, 0x00) << "an argument above 0x0F: no picture form";
    }
}

// A logic of one command and the messages.
Bytes logic(const std::vector<std::string>& messages) { return gw::makeLogic(gw::hex("65 01 00"), messages); }

// The edge cases of the layout itself, with no game made before.
Files edgeLayout()
{
    Files files;
    files["LOGIC/LOGIC.0"] = logic({"Hello.", "", "Bye."});
    files["LOGIC/LOGIC.1"] = logic({});
    files["LOGIC/LOGIC.2"] = gw::makeLogicV2(gw::hex("65 01 00"), {"Secret.", "Two."});
    files["LOGIC/LOGIC.255"] = logic({"The last."});
    files["LOGIC/LOGIC.2.txt"] = gw::bytesOf("a listing, passed over");
    files["PICTURE/PICTURE.0"] = gw::makePicture(9, 2000);
    files["PICTURE/PICTURE.1"] = gw::hex("F0 1F FF");
    files["PICTURE/PICTURE.2"] = gw::hex("FF F0");
    files["PICTURE/PICTURE.3.vis.png"] = gw::bytesOf("passed over");
    files["VIEW/VIEW.0"] = {};
    files["VIEW/VIEW.3"] = gw::makeText(4, 60000);
    files["VIEW/VIEW.1.bak"] = gw::bytesOf("passed over");
    // Bytes that LZW makes longer than a record holds: stored as they are.
    Bytes random(65535);
    std::mt19937 draw(7);
    for (std::uint8_t& b : random)
        b = static_cast<std::uint8_t>(draw());
    files["VIEW/VIEW.4"] = random;
    // Six equal bytes make a stream of six bytes: it gets one more.
    files["SOUND/SOUND.7"] = Bytes(6, 'x');
    return files;
}

TEST(Pack, EdgeCasesOfTheLayout)
{
    kt::TempDir dir;
    const Files layout = edgeLayout();
    gw::writeFiles(dir.path, layout);
    gw::writeFiles(dir.path, {{"out/", {}}});
    // A listing older than its logic is passed over in silence.
    const auto logicTime = std::filesystem::last_write_time(dir.path / "LOGIC/LOGIC.2");
    std::filesystem::last_write_time(dir.path / "LOGIC/LOGIC.2.txt", logicTime - std::chrono::hours(1));
    kt::RunResult result = pack(dir.path, {"-s", "EDGE", "-o", "out"});
    EXPECT_EQ(
        result.out,
        "Packing LOGIC files... 4 resources.\nPacking PICTURE files... 3 resources.\n"
        "Packing VIEW files... 3 resources.\nPacking SOUND files... 1 resource.\n"
        "Wrote EDGEDIR and 1 volume (" +
            [&] {
                std::size_t total = 0;
                for (const auto& [name, bytes] : gameOf(dir.path / "out"))
                    total += bytes.size();
                std::string digits = std::to_string(total);
                if (digits.size() > 3)
                    digits.insert(digits.size() - 3, ",");
                return digits;
            }() +
            " bytes in all).\n");
    EXPECT_EQ(result.err,
        "kro-pack: no OBJECT.NEW: the game has no OBJECT, and interpreters will not find it\n"
        "kro-pack: no WORDS.TXT: the game has no WORDS.TOK, and interpreters will not find it\n");
    EXPECT_EQ(result.status, 0);
    const Files game = gameOf(dir.path / "out");
    EXPECT_EQ(game.size(), 2u) << "EDGEDIR and EDGEVOL.0";

    const kt::GameRecords records = kt::readV3Records(game, "EDGE");
    ASSERT_EQ(records[0].size(), 256u) << "entries up to the highest number";
    EXPECT_FALSE(records[0][3]) << "a gap";
    ASSERT_TRUE(records[0][2] && records[3].size() == 8 && records[3][7] && records[1][0] && records[2][0]);
    EXPECT_EQ(records[0][2]->stored.size(), records[0][2]->decompSize) << "enciphered: as it stands";
    EXPECT_EQ(records[1][0]->compType, 0x80);
    EXPECT_EQ(records[3][7]->stored.size(), 7u) << "a stream as long as the sound, and one byte more";
    EXPECT_EQ(records[2][0]->decompSize, 0);
    ASSERT_TRUE(records[2].size() == 5 && records[2][4]);
    EXPECT_EQ(records[2][4]->stored.size(), 65535u) << "incompressible: as it stands, the two lengths equal";
    EXPECT_EQ(records[2][4]->decompSize, 65535);

    // kro -a there gives the resources back, the rest passed over.
    ASSERT_EQ(kt::runKro(dir.path / "out", {"-a"}).status, 1) << "no OBJECT and WORDS.TOK";
    Files expected;
    for (const auto& [name, bytes] : layout)
        if (name.find(".txt") == std::string::npos && name.find(".png") == std::string::npos &&
            name.find(".bak") == std::string::npos)
            expected[name] = bytes;
    for (int type = 0; type < 4; type++)
        expected[std::string(std::array{"LOGIC/", "PICTURE/", "VIEW/", "SOUND/"}[type])] = {};
    EXPECT_TRUE(layoutOf(dir.path / "out") == expected);
}

TEST(Pack, AVersionTwoGame)
{
    // Each resource as a version-2 reader takes it: a plain logic as kro
    // -l2 writes it from its LZW record, an enciphered one as it stands,
    // the rest as they are; no version-3 file.
    kt::TempDir dir;
    Files layout = edgeLayout();
    gw::writeFiles(dir.path, layout);
    gw::writeFiles(dir.path, {{"v2/", {}}, {"v3/", {}}});
    kt::RunResult result = pack(dir.path, {"-2", "-o", "v2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("\nWrote LOGDIR, PICDIR, VIEWDIR, SNDDIR and 1 volume ("), std::string::npos);
    ASSERT_EQ(pack(dir.path, {"-s", "EDGE", "-o", "v3"}).status, 0);
    for (const char* number : {"0", "1", "255"})
        ASSERT_EQ(kt::runKro(dir.path / "v3", {"-l2", number}).status, 0);
    const Files v3 = kt::readTree(dir.path / "v3");

    const Files game = gameOf(dir.path / "v2");
    EXPECT_EQ(game.size(), 5u) << "four directories and VOL.0";
    const kt::GameRecords records = kt::readV2Records(game);
    const char* types[] = {"LOGIC", "PICTURE", "VIEW", "SOUND"};
    int checked = 0;
    for (std::size_t type = 0; type < 4; type++) {
        for (std::size_t n = 0; n < records[type].size(); n++) {
            const std::string name = std::string(types[type]) + "/" + types[type] + "." + std::to_string(n);
            ASSERT_EQ(records[type][n].has_value(), layout.count(name) == 1) << name;
            if (!records[type][n])
                continue;
            const bool plainLogic = type == 0 && n != 2;
            const Bytes expected = plainLogic ? v3.at("LOGIC." + std::to_string(n)) : layout.at(name);
            EXPECT_TRUE(records[type][n]->stored == expected) << name;
            checked++;
        }
    }
    EXPECT_EQ(checked, 11);
    EXPECT_FALSE(v3.at("LOGIC.0") == layout.at("LOGIC/LOGIC.0")) << "-l2 enciphered the text";
}

// A WORDS.TXT of the 26 headings with lines put after some of them.
std::string listing(const std::map<char, std::string>& under);

TEST(Pack, EachGameKeepsItsVersion)
{
    // A version-2 game taken apart and packed in place stays version 2,
    // file for file when kro-pack wrote it; -3 makes it version 3 and -2
    // gives it back, each time without the other version's files.
    kt::TempDir made;
    gw::writeFiles(made.path, edgeLayout());
    gw::writeFiles(made.path,
        {{"OBJECT.NEW", gw::makeObject({{"key", 1}})}, {"WORDS.TXT", gw::bytesOf(listing({{'L', "020 look\n"}}))}});
    ASSERT_EQ(pack(made.path, {"-2"}).status, 0);
    const Files v2 = gameOf(made.path);
    ASSERT_EQ(v2.count("LOGDIR"), 1u);

    kt::TempDir dir;
    gw::writeFiles(dir.path, v2);
    ASSERT_EQ(kt::runKro(dir.path, {"-a"}).status, 0);
    const Files layout = layoutOf(dir.path);
    kt::RunResult result = pack(dir.path, {});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Wrote LOGDIR, PICDIR, VIEWDIR, SNDDIR and 1 volume"), std::string::npos);
    EXPECT_TRUE(gameOf(dir.path) == v2) << "version 2 again, file for file";

    result = pack(dir.path, {"-3", "-s", "EDGE"});
    ASSERT_EQ(result.status, 0) << result.err;
    Files v3 = gameOf(dir.path);
    EXPECT_EQ(v3.count("EDGEDIR"), 1u);
    EXPECT_EQ(
        v3.count("LOGDIR") + v3.count("PICDIR") + v3.count("VIEWDIR") + v3.count("SNDDIR") + v3.count("VOL.0"), 0u);
    EXPECT_NE(result.err.find("kro-pack: removed the version-2 game files LOGDIR, PICDIR, VIEWDIR, SNDDIR, VOL.0 from "
                              ".: the game there is version 3 now\n"),
        std::string::npos)
        << result.err;
    // Its enciphered logic goes in uncompressed, by the rule for version 3.
    const kt::GameRecords records = kt::readV3Records(v3, "EDGE");
    ASSERT_TRUE(records[0].size() > 2 && records[0][2]);
    EXPECT_EQ(records[0][2]->stored.size(), records[0][2]->decompSize);
    // A version-3 game stays version 3 without a flag, and kro -a reads it
    // to the same layout.
    result = pack(dir.path, {});
    EXPECT_NE(result.out.find("Wrote EDGEDIR"), std::string::npos);
    EXPECT_TRUE(gameOf(dir.path) == v3);

    result = pack(dir.path, {"-2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("kro-pack: removed the version-3 game files EDGEDIR, EDGEVOL.0 from .: the game there is "
                              "version 2 now\n"),
        std::string::npos)
        << result.err;
    EXPECT_TRUE(gameOf(dir.path) == v2) << "-3 then -2: the version-2 game back";
    ASSERT_EQ(kt::runKro(dir.path, {"-a"}).status, 0);
    EXPECT_TRUE(layoutOf(dir.path) == layout);

    kt::TempDir both;
    EXPECT_EQ(pack(both.path, {"-2", "-3"}).status, 2) << "one version or the other";
}

TEST(Pack, TheKeyThatInterpretersNeedIsSaid)
{
    // Enciphered with the built-in key, which no interpreter uses: OBJECT,
    // and a version-2 game's messages. With KRO_TEXT_KEY set: nothing said.
    struct Case {
        std::string name;
        Files files;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string err;
    };
    const std::string text = "kro-pack: %s enciphered with kro's built-in text key, which no interpreter uses: set "
                             "KRO_TEXT_KEY to the key of the game's interpreter (\"Avis Durgan\" for Sierra's) for it "
                             "to read them\n";
    auto said = [&](const std::string& what) { return std::string(text).replace(text.find("%s"), 2, what); };
    const Files words = {{"WORDS.TXT", gw::bytesOf(listing({}))}};
    Files messages = words;
    messages["LOGIC/LOGIC.0"] = logic({"Hello."});
    Files object = words;
    object["OBJECT.NEW"] = gw::makeObject({{"key", 1}});
    Files both = messages;
    both["OBJECT.NEW"] = gw::makeObject({{"key", 1}});
    const std::string noObject = "kro-pack: no OBJECT.NEW: the game has no OBJECT, and interpreters will not find it\n";
    const Case cases[] = {
        {"version-2 messages", messages, {"-2"}, {}, noObject + said("the logics' messages")},
        {"OBJECT", object, {"-s", "K"}, {}, said("OBJECT")},
        {"both", both, {"-2"}, {}, said("OBJECT and the logics' messages")},
        {"version-3 messages are not enciphered", messages, {"-s", "K"}, {}, noObject},
        {"the interpreters' key given", both, {"-2"}, {"KRO_TEXT_KEY=Avis Durgan"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::TempDir dir;
        gw::writeFiles(dir.path, c.files);
        const kt::RunResult result = kt::runProgram(KRO_PACK_BINARY, dir.path, c.args, {.env = c.env});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(Pack, VolumesOfAtMostOneMebibyte)
{
    // Version 2 stores the bytes as they are, so the sizes are exact: 15
    // records of 65,540 bytes and one that ends on the last byte below
    // 1,048,576 fill VOL.0; one byte more and the record starts VOL.1.
    for (std::size_t last : {std::size_t{65471}, std::size_t{65472}}) {
        SCOPED_TRACE(last);
        kt::TempDir dir;
        Files layout;
        for (int n = 0; n < 15; n++)
            layout["VIEW/VIEW." + std::to_string(n)] = Bytes(65535, static_cast<std::uint8_t>(n));
        layout["VIEW/VIEW.15"] = Bytes(last, 1);
        layout["VIEW/VIEW.16"] = Bytes(10, 2);
        gw::writeFiles(dir.path, layout);
        ASSERT_EQ(pack(dir.path, {"-2"}).status, 0);
        const kt::GameRecords records = kt::readV2Records(gameOf(dir.path));
        ASSERT_EQ(records[2].size(), 17u);
        const bool fits = last == 65471;
        EXPECT_EQ(records[2][15]->volume, fits ? 0 : 1);
        EXPECT_EQ(records[2][16]->volume, 1);
        EXPECT_EQ(records[2][16]->position, fits ? 0 : 65476 + 1);
        EXPECT_EQ(std::filesystem::file_size(dir.path / "VOL.0"), fits ? 1048576u : 983100u);
    }
}

TEST(Pack, OutputsReplaceTheGameWhole)
{
    // Over an older game of more volumes: the volumes it no longer needs
    // go; equal bytes keep their file; a folder in the directory file's
    // place fails the run before anything in OUT changes.
    kt::TempDir dir;
    gw::writeFiles(dir.path, gw::fixtureGame().files);
    ASSERT_EQ(kt::runKro(dir.path, {"-a"}).status, 0);
    gw::writeFiles(dir.path,
        {{"DEMOVOL.2", gw::bytesOf("old")}, {"DEMOVOL.13", gw::bytesOf("old")},
            {"DEMOVOL.x", gw::bytesOf("not a volume")}});
    kt::RunResult result = pack(dir.path, {});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, KEY_LINE);
    Files game = gameOf(dir.path);
    EXPECT_EQ(game.count("DEMOVOL.1") + game.count("DEMOVOL.2") + game.count("DEMOVOL.13"), 0u);
    EXPECT_EQ(game.count("DEMOVOL.x"), 1u);
    struct stat before = {};
    ASSERT_EQ(::stat((dir.path / "DEMOVOL.0").c_str(), &before), 0);
    ASSERT_EQ(pack(dir.path, {}).status, 0);
    struct stat after = {};
    ASSERT_EQ(::stat((dir.path / "DEMOVOL.0").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "equal bytes keep the file";

    kt::TempDir out;
    gw::writeFiles(out.path, {{"DEMODIR/", {}}, {"DEMOVOL.0", gw::bytesOf("old")}, {"DEMOVOL.1", gw::bytesOf("old")}});
    const Files outBefore = kt::readTree(out.path);
    result = pack(dir.path, {"-o", out.path.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "kro-pack: cannot write " + (out.path / "DEMODIR").string() + ": Is a directory\n");
    EXPECT_TRUE(kt::readTree(out.path) == outBefore);
}

// A WORDS.TXT of the 26 headings with lines put after some of them.
std::string listing(const std::map<char, std::string>& under)
{
    std::string text;
    for (char c = 'A'; c <= 'Z'; c++) {
        text += std::string("*** ") + c + "\n";
        if (under.count(c))
            text += under.at(c);
    }
    return text;
}

TEST(Pack, WordsReadBack)
{
    // A word that extends the one before it whole, one the one before
    // extends, a duplicate, numbers with and without leading zeros, a
    // last line without its LF: kro -w lists it back as it was written.
    kt::TempDir dir;
    std::string words = listing({{'A', "001 a\n002 ab\n002 ab\n65535 abc\n"}, {'L', "020 look\n021 lo\n"}});
    words += "100 zz";
    gw::writeFiles(dir.path, {{"WORDS.TXT", gw::bytesOf(words)}});
    kt::RunResult result = pack(dir.path, {"-s", "W"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
        "Packing LOGIC files... 0 resources.\nPacking PICTURE files... 0 resources.\n"
        "Packing VIEW files... 0 resources.\nPacking SOUND files... 0 resources.\n"
        "Converting WORDS.TXT to WORDS.TOK... Done.\nWrote WDIR and 1 volume (8 bytes in all).\n");
    EXPECT_EQ(kt::readTree(dir.path)["WDIR"], gw::hex("08 00 08 00 08 00 08 00")) << "four types without entries";
    EXPECT_EQ(kt::readTree(dir.path)["WVOL.0"], Bytes{});
    std::filesystem::rename(dir.path / "WORDS.TXT", dir.path / "WORDS.IN");
    ASSERT_EQ(kt::runKro(dir.path, {"-w"}).status, 0);
    EXPECT_EQ(kt::text(kt::readTree(dir.path)["WORDS.TXT"]),
        listing({{'A', "001 a\n002 ab\n002 ab\n65535 abc\n"}, {'L', "020 look\n021 lo\n"}, {'Z', "100 zz\n"}}));

    // A word under another letter is written where it stands, with a line,
    // and so is one that a player's input, matched in lower case, never
    // matches.
    gw::writeFiles(dir.path, {{"WORDS.TXT", gw::bytesOf(listing({{'A', "006 zebra\n005 zap\n"}, {'B', "7 Bee\n"}}))}});
    result = pack(dir.path, {"-s", "W"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
        "kro-pack: WORDS.TXT:2: \"zebra\" stands under *** A, where the game will not look for it\n"
        "kro-pack: WORDS.TXT:3: \"zap\" stands under *** A, where the game will not look for it\n"
        "kro-pack: WORDS.TXT:5: \"Bee\" has a capital letter: interpreters match what a player types in lower "
        "case, so it never matches\n"
        "kro-pack: no OBJECT.NEW: the game has no OBJECT, and interpreters will not find it\n");
}

TEST(Pack, EveryProblemIsReportedAndNothingWritten)
{
    struct Case {
        std::string name;
        Files files;
        std::vector<std::string> args;
        std::string out;  // after the lines of the steps that passed
        std::string err;
        int status;
    };
    const std::string usage = pack(std::filesystem::temp_directory_path(), {"-h"}).out;
    for (std::size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 80u) << "a usage line fits a terminal: " << usage.substr(start, end - start);
    auto wrong = [&](const std::string& what) { return "kro-pack: " + what + "\n" + usage; };
    const std::string logics = "Packing LOGIC files... ";
    const std::string allTypes = "Packing LOGIC files... 0 resources.\nPacking PICTURE files... 0 resources.\n"
                                 "Packing VIEW files... 0 resources.\nPacking SOUND files... 0 resources.\n";
    const std::string words = allTypes + "Converting WORDS.TXT to WORDS.TOK... Error.\n";
    auto wordsCase = [&](const std::string& name, const std::string& text, const std::string& err) {
        return Case{name, {{"WORDS.TXT", gw::bytesOf(text)}}, {"-s", "W"}, words, err, 1};
    };
    Bytes random(65535);
    std::mt19937 draw(7);
    for (std::uint8_t& b : random)
        b = static_cast<std::uint8_t>(draw());
    Bytes plainRandom = random;
    plainRandom[0] = plainRandom[1] = 0xFF;
    Files tooManyVolumes;
    for (int n = 0; n < 241; n++)
        tooManyVolumes["VIEW/VIEW." + std::to_string(n)] = Bytes(65535, 0);
    std::string manyWords;
    for (int n = 0; n < 6600; n++)
        manyWords +=
            std::to_string(n) + " a" + std::string(8, static_cast<char>('a' + n % 26)) + std::to_string(n) + "\n";
    const Case cases[] = {
        {"no signature", {{"LOGIC/LOGIC.0", logic({})}}, {}, "", "kro-pack: no game signature: name one with -s SIG\n",
            1},
        {"a number with a leading zero, and one past 255",
            {{"LOGIC/LOGIC.007", logic({})}, {"LOGIC/LOGIC.256", logic({})}, {"LOGIC/LOGIC.1", logic({})}}, {"-s", "X"},
            logics + "Error.\n",
            "kro-pack: LOGIC/LOGIC.007: not a resource number: 0 to 255 without leading zeros\n"
            "kro-pack: LOGIC/LOGIC.256: not a resource number: 0 to 255 without leading zeros\n",
            1},
        {"too long, and a problem of a later type too",
            {{"LOGIC/LOGIC.4", Bytes(65536, 0)}, {"SOUND/SOUND.01", Bytes(3, 0)}}, {"-s", "X"}, logics + "Error.\n",
            "kro-pack: LOGIC/LOGIC.4: too long for a volume record: 65536 bytes, at most 65535\n"
            "kro-pack: SOUND/SOUND.01: not a resource number: 0 to 255 without leading zeros\n",
            1},
        {"a resource that cannot be read", {{"LOGIC/LOGIC.3/", {}}}, {"-s", "X"}, logics + "Error.\n",
            "kro-pack: LOGIC/LOGIC.3: cannot be read: Is a directory\n", 1},
        // A plain logic (its message section past the end) cannot go in as
        // it stands: its text would be taken for enciphered.
        {"a plain logic too long once compressed", {{"LOGIC/LOGIC.2", plainRandom}}, {"-s", "X"}, logics + "Error.\n",
            "kro-pack: LOGIC/LOGIC.2: does not fit a volume record once compressed\n", 1},
        {"more than 16 volumes", tooManyVolumes, {"-2"},
            "Packing LOGIC files... 0 resources.\nPacking PICTURE files... 0 resources.\nPacking VIEW files... "
            "Error.\n",
            "kro-pack: the game does not fit 16 volumes of 1 MiB\n", 1},
        wordsCase("a line ending in CR", listing({{'B', "001 bee\r\n"}}), "kro-pack: WORDS.TXT:3: a line ends in CR\n"),
        wordsCase("a heading missing", listing({}).replace(listing({}).find("*** C\n"), 6, ""),
            "kro-pack: WORDS.TXT:3: expected \"*** C\"\n"),
        wordsCase("the headings cut short", "*** A\n001 a\n*** B\n", "kro-pack: WORDS.TXT:4: expected \"*** C\"\n"),
        wordsCase(
            "a word before the first heading", "001 a\n" + listing({}), "kro-pack: WORDS.TXT:1: expected \"*** A\"\n"),
        wordsCase("lines that are no word lines",
            listing({{'A', "a 001\n001\n70000 a\n001 \n002 " + std::string(50, 'a') + "\n003 a\x7F\n"}}),
            "kro-pack: WORDS.TXT:2: expected a word line \"NUMBER WORD\"\n"
            "kro-pack: WORDS.TXT:3: expected a word line \"NUMBER WORD\"\n"
            "kro-pack: WORDS.TXT:4: 70000 is out of range 0-65535\n"
            "kro-pack: WORDS.TXT:5: a word is 1 to 49 bytes from 0x20 to 0x7E\n"
            "kro-pack: WORDS.TXT:6: a word is 1 to 49 bytes from 0x20 to 0x7E\n"
            "kro-pack: WORDS.TXT:7: a word is 1 to 49 bytes from 0x20 to 0x7E\n"),
        wordsCase("too many words", listing({{'A', manyWords}}),
            "kro-pack: WORDS.TXT holds too many words for 16-bit offsets\n"),
        // Every reader ends a list at a prefix count of 0 after its first
        // record: each word that would get one is an error of its line.
        wordsCase("words that would end their list early",
            listing({{'A', "1 an\n2 a\n3 axe\n4 Apple\n5 zebra\n"}, {'B', "6 b\n7 b\n"}}),
            "kro-pack: WORDS.TXT:3: \"a\" would end the list of *** A for every reader: a one-letter word goes "
            "first under its heading\n"
            "kro-pack: WORDS.TXT:5: \"Apple\" would end the list of *** A for every reader: it shares no first byte "
            "with \"axe\" before it\n"
            "kro-pack: WORDS.TXT:6: \"zebra\" would end the list of *** A for every reader: it shares no first byte "
            "with \"axe\" before it\n"
            "kro-pack: WORDS.TXT:9: \"b\" would end the list of *** B for every reader: a one-letter word goes "
            "first under its heading\n"),
        // Wrong command lines.
        {"an unknown option", {}, {"-x"}, "", wrong("unknown option -x"), 2},
        {"-s without its value", {}, {"-s"}, "", wrong("-s needs a signature"), 2},
        {"-o without its value", {}, {"-o"}, "", wrong("-o needs a folder"), 2},
        // kro-pack -o "$OUT" with OUT unset would pack over the source.
        {"-o with an empty name", {}, {"-o", "", "-s", "X"}, "", wrong("-o needs a folder, not an empty name"), 2},
        {"an empty folder name", {}, {"-s", "X", ""}, "", wrong("the folder to read has an empty name"), 2},
        {"a signature too long", {}, {"-s", "ABCDEF"}, "",
            wrong("-s takes 1 to 5 letters or digits, without DIR, not ABCDEF"), 2},
        {"a signature with DIR", {}, {"-s", "XDIR"}, "",
            wrong("-s takes 1 to 5 letters or digits, without DIR, not XDIR"), 2},
        {"a signature not of letters", {}, {"-s", "A.B"}, "",
            wrong("-s takes 1 to 5 letters or digits, without DIR, not A.B"), 2},
        {"-2 with -s", {}, {"-2", "-s", "A"}, "", wrong("-2 and -s: a version-2 game has no signature"), 2},
        {"two folders", {}, {"a", "b"}, "", wrong("one folder to read, not two: a and b"), 2},
        {"a folder that is not there", {}, {"missing"}, "",
            "kro-pack: cannot read missing: No such file or directory\n", 1},
        {"an output folder that is not there", {}, {"-o", "missing", "-s", "A"}, "",
            "kro-pack: the output folder missing does not exist: make it first (mkdir missing)\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::TempDir dir;
        gw::writeFiles(dir.path, c.files);
        if (c.name != "no signature")
            gw::writeFiles(dir.path, {{"XDIR", gw::bytesOf("an older game's")}, {"XVOL.0", gw::bytesOf("older")}});
        const Files before = kt::readTree(dir.path);
        kt::RunResult result = pack(dir.path, c.args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(kt::readTree(dir.path) == before) << "nothing written";
    }
}

}  // namespace
