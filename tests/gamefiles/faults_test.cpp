// Faults kro must survive: failed writes, signals, unreadable and unwritable
// places, and game files damaged in every way the writer can damage them.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture_game.h"
#include "game_writer.h"
#include "kro_runner.h"

namespace {

using gw::Bytes;
using kt::CliCase;

TEST(Faults, FailedWritesKeepOlderFiles)
{
    // A file size limit of 16 bytes: every output here is longer.
    kt::RunOptions limit{.fileSizeLimit = 16};
    gw::FixtureGame demo = gw::fixtureGame();
    const Bytes older = gw::bytesOf("an older file");
    const CliCase cases[] = {
        {.name = "one resource",
            .args = {"-l", "0"},
            .files = gw::fixtureWith({{"LOGIC.0", older}}),
            .out = "Extracting LOGIC.0... Error writing dump file : LOGIC.0\n",
            .status = 1,
            .options = limit},
        {.name = "every resource of a type",
            .args = {"-p", "ALL"},
            .files = gw::fixtureWith({{"PICTURE/PICTURE.0", older}}),
            .out = "Extracting PICTURE files... Error writing dump file : PICTURE/PICTURE.0\n",
            .status = 1,
            .options = limit},
        {.name = "OBJECT.NEW",
            .args = {"-o"},
            .files = gw::fixtureWith({{"OBJECT.NEW", older}}),
            .out = "\nConverting decrypted OBJECT file to OBJECT.NEW... Error!\nWrite error!\n",
            .status = 1,
            .options = limit},
        {.name = "WORDS.TXT",
            .args = {"-w"},
            .files = gw::fixtureWith({{"WORDS.TXT", older}}),
            .out = "\nConverting WORDS.TOK to WORDS.TXT... \nWrite error!\n",
            .status = 1,
            .options = limit},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(Faults, SignalsLeaveNoUnfinishedFile)
{
    // The signal arrives while the first output file is being made: a new
    // one as it is created (without a name) or written, one that replaces an
    // older file once it is complete but not yet named, or while it is
    // renamed over the older file (as a file without a name, or under a
    // temporary name where the file system has no files without a name).
    // Every message printed before it has reached standard output, and the
    // folder holds no trace of an unfinished file: the older file stays, or
    // the complete new one has taken its place when the signal came during
    // the rename, which finishes before the run ends.
    const Bytes older = gw::bytesOf("an older file");
    kt::TempDir reference;
    gw::writeFiles(reference.path, gw::fixtureWith({}));
    kt::runKro(reference.path, {"-l", "0"});
    const Bytes newer = kt::readTree(reference.path).at("LOGIC.0");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string printed;
        bool olderFile;
        bool replaced = false;
    };
    const std::string allStarted = "\nPlease wait while extracting...\nExtracting LOGIC files... ";
    const Case cases[] = {
        {"a new file as it is created", {"-a"}, {"KRO_TEST_RAISE_AT=create"}, allStarted, false},
        {"a new file half written", {"-a"}, {"KRO_TEST_RAISE_AT=write"}, allStarted, false},
        {"a new file being named", {"-a"}, {"KRO_TEST_RAISE_AT=linkat"}, allStarted, false},
        {"replacing: named", {"-l", "0"}, {"KRO_TEST_RAISE_AT=linkat"}, "Extracting LOGIC.0... ", true},
        {"replacing: renamed", {"-l", "0"}, {"KRO_TEST_RAISE_AT=rename"}, "Extracting LOGIC.0... ", true, true},
        {"replacing under a temporary name: written", {"-l", "0"}, {"KRO_TEST_NO_TMPFILE=1", "KRO_TEST_RAISE_AT=write"},
            "Extracting LOGIC.0... ", true},
        {"replacing under a temporary name: renamed", {"-l", "0"},
            {"KRO_TEST_NO_TMPFILE=1", "KRO_TEST_RAISE_AT=rename"}, "Extracting LOGIC.0... ", true, true},
    };
    for (auto [signal, number] :
        {std::pair{"TERM", SIGTERM}, std::pair{"INT", SIGINT}, std::pair{"HUP", SIGHUP}, std::pair{"QUIT", SIGQUIT}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("SIG") + signal + ", " + c.name);
            kt::TempDir dir;
            gw::Files files = c.olderFile ? gw::fixtureWith({{"LOGIC.0", older}}) : gw::fixtureWith({});
            gw::writeFiles(dir.path, files);
            kt::RunOptions options{.env = c.env, .faultShim = true};
            options.env.push_back(std::string("KRO_TEST_RAISE=") + signal);
            kt::RunResult result = kt::runKro(dir.path, c.args, options);
            EXPECT_EQ(result.status, 128 + number);
            EXPECT_EQ(result.out, kt::BANNER + c.printed);
            if (c.args[0] == "-a")
                files["LOGIC/"] = {};
            if (c.replaced)
                files["LOGIC.0"] = newer;
            EXPECT_TRUE(kt::readTree(dir.path) == files);
        }
    }
}

TEST(Faults, SignalsIgnoredByTheParentStayIgnored)
{
    // Under nohup, or after trap '' INT, the signal changes nothing.
    gw::FixtureGame demo = gw::fixtureGame();
    for (auto [signal, number] : {std::pair{"HUP", SIGHUP}, std::pair{"INT", SIGINT}, std::pair{"TERM", SIGTERM}}) {
        kt::RunOptions options{.env = {std::string("KRO_TEST_RAISE=") + signal, "KRO_TEST_RAISE_AT=write"},
            .faultShim = true,
            .ignoredSignals = {number}};
        kt::expectCase({.name = std::string("SIG") + signal + " ignored",
            .args = {"-a"},
            .files = demo.files,
            .out = demo.output,
            .status = 0,
            .written = demo.extracted,
            .options = options});
    }
}

// The demo's folder after kro -a: its files, what kro wrote and the type
// folders.
gw::Files extractedDemo(const gw::FixtureGame& demo)
{
    gw::Files files = demo.files;
    for (const auto& [name, bytes] : demo.extracted)
        files[name] = bytes;
    for (const char* folder : {"LOGIC/", "PICTURE/", "VIEW/", "SOUND/"})
        files[folder] = {};
    return files;
}

TEST(Faults, AStoppedRunLeavesAnotherRunsFilesAlone)
{
    // Two kro -a in one folder: the first is held at its first write, the
    // second runs to its end, then a signal stops the first. What the
    // second wrote and reported is all there, replacing older files or not.
    gw::FixtureGame demo = gw::fixtureGame();
    for (bool olderFiles : {false, true}) {
        for (auto [signal, number] : {std::pair{"TERM", SIGTERM}, std::pair{"INT", SIGINT}}) {
            SCOPED_TRACE(std::string("SIG") + signal + (olderFiles ? ", over older files" : ""));
            kt::TempDir dir;
            gw::writeFiles(dir.path, demo.files);
            // Older outputs that differ from the new ones, so that both runs
            // write (the same bytes would be kept as they are).
            if (olderFiles)
                for (const auto& [name, bytes] : extractedDemo(demo))
                    if (name.back() != '/' && demo.files.count(name) == 0)
                        gw::writeFiles(dir.path, {{name, gw::bytesOf("older")}});
            kt::Running first = kt::startProgram(KRO_BINARY, dir.path, {"-a"},
                {.env = {"KRO_TEST_RAISE=STOP", "KRO_TEST_RAISE_AT=write"}, .faultShim = true});
            int held = 0;
            ASSERT_EQ(::waitpid(first.pid, &held, WUNTRACED), first.pid);
            ASSERT_TRUE(WIFSTOPPED(held));
            kt::RunResult second = kt::runKro(dir.path, {"-a"});
            EXPECT_EQ(second.out, kt::BANNER + demo.output);
            EXPECT_EQ(second.status, 0);
            ::kill(first.pid, number);
            ::kill(first.pid, SIGCONT);
            EXPECT_EQ(kt::finishProgram(first).status, 128 + number);
            EXPECT_TRUE(kt::readTree(dir.path) == extractedDemo(demo));
        }
    }
}

TEST(Faults, ClosedStandardStreams)
{
    // Run with standard output, error or input closed (>&-, 2>&-, <&-):
    // no output file takes their place, so none receives a text meant for
    // them, and every file is written as in an ordinary run.
    gw::FixtureGame demo = gw::fixtureGame();
    for (const std::vector<int>& closed : {std::vector<int>{1}, {2}, {0, 1, 2}}) {
        SCOPED_TRACE(testing::PrintToString(closed));
        kt::TempDir dir;
        gw::writeFiles(dir.path, demo.files);
        kt::RunResult result = kt::runKro(dir.path, {"-a"}, {.closedStreams = closed});
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(kt::readTree(dir.path) == extractedDemo(demo));
    }
}

TEST(Faults, StandardOutputThatCannotBeWritten)
{
    // Nothing can be shown, so nothing is done: the reason goes to standard
    // error and the run ends with 1.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-a"}, {"-l", "0"}, {"-w"}, {}}) {
        SCOPED_TRACE(args.empty() ? "no argument" : args[0]);
        kt::TempDir dir;
        gw::Files files = gw::fixtureWith({});
        gw::writeFiles(dir.path, files);
        kt::RunResult result = kt::runKro(dir.path, args, {.stdoutFile = "/dev/full"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "kro: cannot write standard output: No space left on device\n");
        EXPECT_TRUE(kt::readTree(dir.path) == files);
    }
}

TEST(Faults, ReadErrorsAreErrors)
{
    // Every read of the named file fails with EIO: what was read is no
    // file's contents, so nothing is written from it and the run ends with 1.
    auto failing = [](const char* name) {
        return kt::RunOptions{.env = {std::string("KRO_TEST_EIO=") + name}, .faultShim = true};
    };
    const gw::Files demo = gw::fixtureWith({});
    const std::string allStarted = "\nPlease wait while extracting...\nExtracting LOGIC files... ";
    const CliCase cases[] = {
        {.name = "a record's header",
            .args = {"-l", "0"},
            .files = demo,
            .out = "Error!\nCannot read DEMOVOL.0.",
            .status = 1,
            .options = failing("DEMOVOL.0")},
        {.name = "a record's header in -a",
            .args = {"-a"},
            .files = demo,
            .out = allStarted + "Error!\nCannot read DEMOVOL.0.",
            .status = 1,
            .written = {{"LOGIC/", {}}},
            .options = failing("DEMOVOL.0")},
        {.name = "the directory",
            .args = {"-l", "0"},
            .files = demo,
            .out = "Error!\nCannot read DEMODIR.",
            .status = 1,
            .options = failing("DEMODIR")},
        {.name = "the directory in -a",
            .args = {"-a"},
            .files = demo,
            .out = allStarted + "Error!\nCannot read DEMODIR.",
            .status = 1,
            .written = {{"LOGIC/", {}}},
            .options = failing("DEMODIR")},
        {.name = "WORDS.TOK",
            .args = {"-w"},
            .files = demo,
            .out = "\nConverting WORDS.TOK to WORDS.TXT... Error!\nCannot read WORDS.TOK.\n",
            .status = 1,
            .options = failing("WORDS.TOK")},
        {.name = "OBJECT",
            .args = {"-o"},
            .files = demo,
            .out = "Read error!\n",
            .status = 1,
            .options = failing("OBJECT")},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(Faults, FileSizeLimitIsReportedNotFatal)
{
    // As in (ulimit -f 0; kro -p 2): the limit's signal at its default.
    gw::FixtureGame demo = gw::fixtureGame();
    kt::expectCase({.name = "ulimit -f 0",
        .args = {"-p", "2"},
        .files = demo.files,
        .out = "Extracting PICTURE.2... Error writing dump file : PICTURE.2\n",
        .status = 1,
        .options = {.fileSizeLimit = 0}});
}

TEST(Faults, WithoutFilesThatHaveNoName)
{
    // The same outcomes where every output goes under a temporary name first.
    kt::RunOptions shim{.env = {"KRO_TEST_NO_TMPFILE=1"}, .faultShim = true};
    kt::RunOptions shimAndLimit{.env = {"KRO_TEST_NO_TMPFILE=1"}, .fileSizeLimit = 16, .faultShim = true};
    gw::FixtureGame demo = gw::fixtureGame();
    const Bytes older = gw::bytesOf("an older file");
    const CliCase cases[] = {
        {.name = "kro -a",
            .args = {"-a"},
            .files = demo.files,
            .out = demo.output,
            .status = 0,
            .written = demo.extracted,
            .options = shim},
        {.name = "a file replaced",
            .args = {"-l", "0"},
            .files = gw::fixtureWith({{"LOGIC.0", older}}),
            .out = "Extracting LOGIC.0... Done.\n",
            .status = 0,
            .written = {{"LOGIC.0", demo.extracted["LOGIC/LOGIC.0"]}},
            .options = shim},
        {.name = "a failed write",
            .args = {"-l", "0"},
            .files = gw::fixtureWith({{"LOGIC.0", older}}),
            .out = "Extracting LOGIC.0... Error writing dump file : LOGIC.0\n",
            .status = 1,
            .options = shimAndLimit},
        {.name = "a folder in the output's place",
            .args = {"-o"},
            .files = gw::fixtureWith({{"OBJECT.NEW/", {}}}),
            .out = "Couldn't create outfile!\n",
            .status = 1,
            .options = shim},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(Faults, NamedThroughProcWhereTheKernelRefusesTheDescriptor)
{
    // Files without a name are named by their path under /proc instead.
    kt::RunOptions shim{.env = {"KRO_TEST_NO_EMPTY_PATH=1"}, .faultShim = true};
    gw::FixtureGame demo = gw::fixtureGame();
    const CliCase cases[] = {
        {.name = "kro -a",
            .args = {"-a"},
            .files = demo.files,
            .out = demo.output,
            .status = 0,
            .written = demo.extracted,
            .options = shim},
        {.name = "a file replaced",
            .args = {"-l", "0"},
            .files = gw::fixtureWith({{"LOGIC.0", gw::bytesOf("an older file")}}),
            .out = "Extracting LOGIC.0... Done.\n",
            .status = 0,
            .written = {{"LOGIC.0", demo.extracted["LOGIC/LOGIC.0"]}},
            .options = shim},
        {.name = "a folder in the output's place",
            .args = {"-l", "0"},
            .files = gw::fixtureWith({{"LOGIC.0/", {}}}),
            .out = "Extracting LOGIC.0... Error opening dump file : LOGIC.0\n",
            .status = 1,
            .options = shim},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(Faults, PlacesThatCannotBeReadOrWritten)
{
    // Root reads and writes whatever the modes say; a folder in a file's
    // place, or a file in a folder's place, stops root as well.
    const bool root = ::geteuid() == 0;
    gw::Files noVolume = gw::fixtureWith({});
    noVolume.erase("DEMOVOL.1");
    noVolume["DEMOVOL.1/"] = {};
    const CliCase cases[] = {
        {.name = "a volume that is a folder",
            .args = {"-l", "5"},
            .files = noVolume,
            .out = "Error!\nCannot open DEMOVOL.1.",
            .status = 1},
        {.name = "a directory file that is a folder",
            .args = {"-l", "0"},
            .files = {{"DIR/", {}}, {"VOL.0", {}}},
            .out = "Error opening file : DIR\n",
            .status = 1},
        {.name = "a folder that cannot hold the output",
            .args = {"-s", "ALL"},
            .files = gw::fixtureWith({{"SOUND", gw::bytesOf("a plain file")}}),
            .out = "Extracting SOUND files... Error opening dump file : SOUND/SOUND.0\n",
            .status = 1},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);

    if (root)
        return;
    // Not root: the modes themselves.
    kt::TempDir dir;
    gw::writeFiles(dir.path, gw::fixtureWith({}));
    ::chmod((dir.path / "DEMOVOL.1").c_str(), 0);
    EXPECT_EQ(kt::runKro(dir.path, {"-l", "5"}).out, kt::BANNER + "Error!\nCannot open DEMOVOL.1.");
    ::chmod((dir.path / "DEMODIR").c_str(), 0);
    EXPECT_EQ(kt::runKro(dir.path, {"-l", "5"}).out, kt::BANNER + "Error opening file : DEMODIR\n");
    ::chmod((dir.path / "DEMODIR").c_str(), 0644);
    ::chmod(dir.path.c_str(), 0555);
    kt::RunResult result = kt::runKro(dir.path, {"-l", "0"});
    EXPECT_EQ(result.out, kt::BANNER + "Extracting LOGIC.0... Error opening dump file : LOGIC.0\n");
    EXPECT_EQ(result.status, 1);
    ::chmod(dir.path.c_str(), 0755);
}

// What kro may leave in a game folder besides the game's own files.
bool kroOutput(const std::string& name)
{
    static const std::regex allowed("(LOGIC|PICTURE|VIEW|SOUND)/|LOGIC/LOGIC\\.[0-9]+|PICTURE/PICTURE\\.[0-9]+|"
                                    "VIEW/VIEW\\.[0-9]+|SOUND/SOUND\\.[0-9]+|(LOGIC|PICTURE|VIEW|SOUND)\\.[0-9]+|"
                                    "OBJECT\\.NEW|WORDS\\.TXT");
    return std::regex_match(name, allowed);
}

// Runs kro on a damaged game: no crash, no stray or temporary file, quick.
void survive(const std::string& what, const gw::Files& files, const std::vector<std::string>& args)
{
    SCOPED_TRACE(what);
    kt::TempDir dir;
    gw::writeFiles(dir.path, files);
    kt::RunResult result = kt::runKro(dir.path, args);
    EXPECT_TRUE(result.status == 0 || result.status == 1) << "status " << result.status;
    EXPECT_EQ(result.err, "");
    EXPECT_LT(result.seconds, 1.0);
    for (const auto& [name, bytes] : kt::readTree(dir.path)) {
        if (!files.count(name)) {
            EXPECT_TRUE(kroOutput(name)) << "stray " << name;
        }
    }
}

TEST(Faults, DamagedGamesAreSurvived)
{
    const gw::Files demo = gw::fixtureWith({});
    const Bytes& volume = demo.at("DEMOVOL.0");
    const Bytes& dir = demo.at("DEMODIR");

    // Volume 0 cut at every interesting place of every record in it.
    for (std::size_t e = 8; e + 2 < dir.size(); e += 3) {
        if ((dir[e] >> 4) != 0 || dir[e] == 0xFF)
            continue;
        std::size_t pos = (dir[e] & 0x0F) * 65536u + dir[e + 1] * 256u + dir[e + 2];
        std::size_t fLen = volume[pos + 5] | volume[pos + 6] << 8;
        for (std::size_t cut : {pos, pos + 1, pos + 3, pos + 6, pos + 7, pos + 8, pos + 7 + fLen / 2, pos + 6 + fLen}) {
            gw::Files files = demo;
            files["DEMOVOL.0"].resize(std::min(cut, volume.size()));
            survive("volume 0 cut at " + std::to_string(cut), files, {"-a"});
        }
        // Every header byte flipped.
        for (std::size_t k = 0; k < 7; k++) {
            gw::Files files = demo;
            files["DEMOVOL.0"][pos + k] ^= 0xFF;
            survive("header byte " + std::to_string(k) + " of the record at " + std::to_string(pos), files, {"-a"});
        }
    }
    // Directory entries pointing anywhere, and the header offsets swapped.
    for (std::size_t k = 0; k < dir.size(); k++) {
        gw::Files files = demo;
        files["DEMODIR"][k] ^= 0x5A;
        survive("directory byte " + std::to_string(k), files, {"-a"});
    }
}

TEST(Faults, DamagedStreamsWithFixedOutcomes)
{
    // No end code: the expansion stops at the expanded length.
    Bytes text = gw::makeText(8, 2000);
    Bytes stream = gw::lzwEncode(text);
    stream.resize(stream.size() - 1);
    gw::Game noEnd;
    noEnd.sig = "T";
    noEnd.entries[0] = {gw::Resource{0, gw::Record{0, static_cast<std::uint16_t>(text.size()), stream}}};

    // A run of one byte leaves entries 258 up each extending the one before.
    // The next record names entry 400 before it exists, so entry 259 is
    // stored with 400 as its prefix; unwinding 259 then runs 400, 399, ...,
    // 260, 259, 400, ... through the entries left by the first record.
    gw::Game stale;
    stale.sig = "T";
    Bytes looping = gw::hex("00 83 40 16 38 30 20");  // 256 65 400 258 259 257
    stale.entries[0] = {
        gw::Resource{0, gw::lzwRecord(Bytes(12000, 'x'))}, gw::Resource{0, gw::Record{0, 200, looping}}};
    // A stream that ends before its expanded length: the rest is zero bytes,
    // not what the record before left in the buffer.
    gw::Game early;
    early.sig = "T";
    Bytes ab = gw::lzwEncode(gw::bytesOf("AB"));
    early.entries[0] = {gw::Resource{0, gw::lzwRecord(Bytes(300, 0xAA))}, gw::Resource{0, gw::Record{0, 50, ab}}};
    Bytes abThenZeros = gw::bytesOf("AB");
    abThenZeros.resize(50, 0);

    const CliCase cases[] = {
        {.name = "a stream without its end code",
            .args = {"-l", "0"},
            .files = gw::writeGame(noEnd),
            .out = "Extracting LOGIC.0... Done.\n",
            .status = 0,
            .written = {{"LOGIC.0", text}}},
        {.name = "a stream that ends early",
            .args = {"-l", "ALL"},
            .files = gw::writeGame(early),
            .out = "Extracting LOGIC files... Done.\n",
            .status = 0,
            .written = {{"LOGIC/LOGIC.0", Bytes(300, 0xAA)}, {"LOGIC/LOGIC.1", abThenZeros}}},
        {.name = "a stream that loops through an earlier record's entries",
            .args = {"-l", "ALL"},
            .files = gw::writeGame(stale),
            .out = "Extracting LOGIC files... Fatal error during code expansion.\n",
            .status = 1,
            .written = {{"LOGIC/LOGIC.0", Bytes(12000, 'x')}}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
    // Alone, with fresh tables, the same record does not loop.
    kt::TempDir dir;
    gw::writeFiles(dir.path, gw::writeGame(stale));
    EXPECT_EQ(kt::runKro(dir.path, {"-l", "1"}).out, kt::BANNER + "Extracting LOGIC.1... Done.\n");
}

}  // namespace
