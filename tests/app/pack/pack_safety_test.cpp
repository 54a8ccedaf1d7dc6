// kro-pack never costs a user the game: a stop at each step of the switch,
// a switch that fails part way, stray temporaries, a reader and a second
// pack during a pack, folders that lack what the game holds, and a report
// that fails once the game is written.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "game_writer.h"
#include "kro_runner.h"
#include "logic/logic_listing.h"
#include "sanitizers.h"

namespace {

using gw::Bytes;
using gw::Files;

Bytes randomBytes(std::size_t size, unsigned seed)
{
    Bytes bytes(size);
    std::mt19937 draw(seed);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(draw());
    return bytes;
}

std::string wordsListing()
{
    std::string text;
    for (char c = 'A'; c <= 'Z'; c++)
        text += std::string("*** ") + c + "\n" + (c == 'L' ? "020 look\n" : "");
    return text;
}

// A layout as kro -a writes it: a logic, views of bytes that LZW cannot
// shorten (so that 17 fill a volume), OBJECT.NEW and WORDS.TXT.
Files layout(int views, unsigned seed, const std::string& message)
{
    Files files;
    files["LOGIC/LOGIC.0"] = gw::makeLogic(gw::hex("65 01 00"), {message});
    for (int n = 0; n < views; n++)
        files["VIEW/VIEW." + std::to_string(n)] = randomBytes(60000, seed + static_cast<unsigned>(n));
    files["OBJECT.NEW"] = gw::makeObject({{"key", 1}});
    files["WORDS.TXT"] = gw::bytesOf(wordsListing());
    return files;
}

bool isLayout(const std::string& name)
{
    return name.find('/') != std::string::npos || name == "OBJECT.NEW" || name == "WORDS.TXT";
}

// The game's files in a folder, hidden ones too: what kro-pack writes,
// and anything it may leave behind.
Files gameOf(const std::filesystem::path& folder)
{
    Files game;
    for (auto& [name, bytes] : kt::readTree(folder))
        if (!isLayout(name))
            game[name] = bytes;
    return game;
}

// The files below folder, without the folders.
Files filesOf(const std::filesystem::path& folder)
{
    Files files;
    for (auto& [name, bytes] : kt::readTree(folder))
        if (name.back() != '/')
            files[name] = bytes;
    return files;
}

// The interpreters' key, so that kro-pack has nothing to say of it here.
const std::string KEY = "KRO_TEXT_KEY=Avis Durgan";

kt::RunOptions withKey(kt::RunOptions options)
{
    options.env.push_back(KEY);
    return options;
}

kt::RunResult pack(
    const std::filesystem::path& folder, const std::vector<std::string>& args, const kt::RunOptions& options = {})
{
    return kt::runProgram(KRO_PACK_BINARY, folder, args, withKey(options));
}

// The old game (40 views over three volumes) in a folder beside the
// layout of the new one (30 other views over two: the third volume goes),
// as after kro -a and a change; and the two games as kro-pack writes them.
struct Scene {
    Files folder;
    Files oldGame;
    Files newGame;
    Files newLayout;
};

Files packedGame(const Files& files, const std::vector<std::string>& args)
{
    kt::TempDir dir;
    gw::writeFiles(dir.path, files);
    const kt::RunResult result = pack(dir.path, args);
    EXPECT_EQ(result.status, 0) << result.err;
    return gameOf(dir.path);
}

const Scene& scene(bool v2)
{
    static const auto make = [](bool version2) {
        Scene s;
        const std::vector<std::string> args =
            version2 ? std::vector<std::string>{"-2"} : std::vector<std::string>{"-s", "BIG"};
        s.oldGame = packedGame(layout(40, 100, "Old."), args);
        s.newLayout = layout(30, 500, "New.");
        s.newGame = packedGame(s.newLayout, args);
        s.folder = s.oldGame;
        for (const auto& [name, bytes] : s.newLayout)
            s.folder[name] = bytes;
        return s;
    };
    static const Scene versionThree = make(false);
    static const Scene versionTwo = make(true);
    return v2 ? versionTwo : versionThree;
}

// Reads what the program has said on standard error until it says
// expected; the text so far, which finishProgram no longer sees.
std::string awaitError(kt::Running& running, const std::string& expected)
{
    std::string said;
    char buffer[4096];
    for (int waited = 0; said.find(expected) == std::string::npos && waited < 600; waited++) {
        pollfd fd = {running.errFd, POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0)
            continue;
        const ssize_t got = ::read(running.errFd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(got));
    }
    return said;
}

TEST(PackSafety, AStopAtEachStepLeavesAWholeGame)
{
    // kro-pack --drop in place, stopped before each call that changes the
    // folder or flushes a file, in turn: after the stop, and after the next
    // run in the folder (kro, or kro-pack again), the game is the old one
    // or the new one, byte for byte, with nothing hidden left over.
    for (bool v2 : {false, true}) {
        const Scene& s = scene(v2);
        const std::vector<std::string> args =
            v2 ? std::vector<std::string>{"-2", "--drop"} : std::vector<std::string>{"--drop"};
        kt::TempDir counted;
        gw::writeFiles(counted.path, s.folder);
        const std::string countFile = (counted.path / ".steps").string();
        ASSERT_EQ(pack(counted.path, args, {.env = {"KRO_TEST_STEP_COUNT=" + countFile}, .faultShim = true}).status, 0);
        long steps = 0;
        std::ifstream(countFile) >> steps;
        ASSERT_GT(steps, 20);

        const std::vector<std::string> signals =
            v2 ? std::vector<std::string>{"KILL"} : std::vector<std::string>{"KILL", "INT", "TERM"};
        for (const std::string& signal : signals) {
            int oldGames = 0;
            int newGames = 0;
            int finished = 0;
            for (long step = 1; step <= steps; step++) {
                SCOPED_TRACE((v2 ? "version 2, SIG" : "SIG") + signal + " before step " + std::to_string(step));
                for (bool nextIsPack : {false, true}) {
                    if (v2 && !nextIsPack)
                        continue;  // kro reads version-3 games only
                    kt::TempDir dir;
                    gw::writeFiles(dir.path, s.folder);
                    const kt::RunResult stopped = pack(dir.path, args,
                        {.env = {"KRO_TEST_STEP=" + std::to_string(step), "KRO_TEST_STEP_SIGNAL=" + signal},
                            .faultShim = true});
                    ASSERT_NE(stopped.status, 0) << "the stop came";
                    if (signal != "KILL") {
                        // A caught signal cleans up, or waits for the switch
                        // to end.
                        const Files game = gameOf(dir.path);
                        EXPECT_TRUE(game == s.oldGame || game == s.newGame) << "after the stop";
                    }
                    const kt::RunResult next = nextIsPack ? pack(dir.path, args) : kt::runKro(dir.path, {"-w"});
                    EXPECT_EQ(next.status, 0) << next.err;
                    finished += next.err.find("finished the switch") != std::string::npos ? 1 : 0;
                    const Files game = gameOf(dir.path);
                    if (nextIsPack) {
                        EXPECT_TRUE(game == s.newGame) << "packed again";
                    } else {
                        EXPECT_TRUE(game == s.oldGame || game == s.newGame) << "after kro";
                        oldGames += game == s.oldGame ? 1 : 0;
                        newGames += game == s.newGame ? 1 : 0;
                    }
                }
            }
            if (!v2) {
                // The stops fell before, in and after the switch.
                EXPECT_GT(oldGames, 0) << signal;
                EXPECT_GT(newGames, 0) << signal;
            }
            if (signal == "KILL") {
                EXPECT_GT(finished, 0) << "a switch stopped part way was finished";
            }
        }
    }
}

TEST(PackSafety, ASwitchThatFailsLeavesTheOldGame)
{
    // A name that cannot be replaced, or a stale volume that cannot be
    // removed, found before the switch or only during it: status 1, the
    // reason, and the old game whole.
    const Scene& s = scene(false);
    struct Case {
        std::string name;
        std::vector<std::string> env;
        std::string err;
    };
    const Case cases[] = {
        {"the directory immutable", {"KRO_TEST_EPERM=BIGDIR"},
            "kro-pack: cannot replace BIGDIR: Operation not permitted\n"},
        {"the directory refusing only its rename, after the volumes are switched",
            {"KRO_TEST_EPERM=BIGDIR", "KRO_TEST_EPERM_ONLY=rename"},
            "kro-pack: cannot replace BIGDIR: Operation not permitted\n"},
        {"a stale volume immutable", {"KRO_TEST_EPERM=BIGVOL.2"},
            "kro-pack: cannot replace BIGVOL.2: Operation not permitted\n"},
        {"a stale volume refusing only its removal", {"KRO_TEST_EPERM=BIGVOL.2", "KRO_TEST_EPERM_ONLY=unlink"},
            "kro-pack: cannot remove BIGVOL.2: Operation not permitted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::TempDir dir;
        gw::writeFiles(dir.path, s.folder);
        const kt::RunResult result = pack(dir.path, {"--drop"}, {.env = c.env, .faultShim = true});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out.find("Wrote"), std::string::npos);
        EXPECT_TRUE(gameOf(dir.path) == s.oldGame) << "the old game, and nothing left over";
    }
}

TEST(PackSafety, StrayTemporariesAreNoGameFiles)
{
    // Hidden files of a run that ended without cleaning up: discovery
    // passes them over, and the next run that writes in the folder removes
    // them.
    const pid_t gone = 999999;
    ASSERT_TRUE(::kill(gone, 0) != 0 && errno == ESRCH);
    const Scene& s = scene(false);
    for (const std::vector<std::string>& next : {std::vector<std::string>{"kro-pack"}, {"kro", "-l", "0"}}) {
        SCOPED_TRACE(next[0]);
        kt::TempDir dir;
        gw::writeFiles(dir.path, s.newGame);
        gw::writeFiles(dir.path, s.newLayout);
        gw::writeFiles(dir.path,
            {{".BIGVOL.0.kro999999-0", s.newGame.at("BIGVOL.1")},
                {".BIGDIR.kro999999-0", gw::bytesOf("half a directory")},
                {"VIEW/.VIEW.3.kro999999-0", gw::bytesOf("half a view")}});
        const bool kro = next[0] == "kro";
        const kt::RunResult result = kro ? kt::runKro(dir.path, {next.begin() + 1, next.end()}) : pack(dir.path, {});
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        Files expected = s.newGame;
        if (kro)
            expected["LOGIC.0"] = s.newLayout.at("LOGIC/LOGIC.0");
        EXPECT_TRUE(gameOf(dir.path) == expected) << "the strays gone, the game as it was";
        EXPECT_EQ(std::filesystem::exists(dir.path / "VIEW/.VIEW.3.kro999999-0"), kro)
            << "kro-pack cleans where it reads too; kro -l 0 writes in . only";
    }
}

TEST(PackSafety, ReadersAndASecondPackWaitForAPack)
{
    // kro -a and a second kro-pack started while a kro-pack is held in its
    // switch: both say that they wait, and read or pack only the new game.
    const Scene& s = scene(false);
    kt::TempDir dir;
    gw::writeFiles(dir.path, s.folder);
    kt::Running first = kt::startProgram(KRO_PACK_BINARY, dir.path, {"--drop"},
        withKey({.env = {"KRO_TEST_RAISE=STOP", "KRO_TEST_RAISE_AT=rename"}, .faultShim = true}));
    int held = 0;
    ASSERT_EQ(::waitpid(first.pid, &held, WUNTRACED), first.pid);
    ASSERT_TRUE(WIFSTOPPED(held));

    kt::Running reader = kt::startProgram(KRO_BINARY, dir.path, {"-a"}, withKey({}));
    const std::string readerSaid = awaitError(reader, "waiting");
    kt::Running second = kt::startProgram(KRO_PACK_BINARY, dir.path, {"--drop"}, withKey({}));
    const std::string secondSaid = awaitError(second, "waiting");
    EXPECT_EQ(readerSaid, "kro: waiting for another kro or kro-pack run in . to end\n");
    EXPECT_EQ(secondSaid, "kro-pack: waiting for another kro or kro-pack run in . to end\n");

    ::kill(first.pid, SIGCONT);
    EXPECT_EQ(kt::finishProgram(first).status, 0);
    const kt::RunResult read = kt::finishProgram(reader);
    EXPECT_EQ(read.status, 0) << read.out << read.err;
    EXPECT_EQ(read.out.find("Warning"), std::string::npos) << read.out;
    EXPECT_EQ(kt::finishProgram(second).status, 0);
    EXPECT_TRUE(gameOf(dir.path) == s.newGame);
    Files extracted;
    for (auto& [name, bytes] : filesOf(dir.path))
        if (isLayout(name))
            extracted[name] = bytes;
    EXPECT_TRUE(extracted == s.newLayout) << "kro -a read the new game whole";
}

TEST(PackSafety, NothingTheGameHoldsIsDroppedInSilence)
{
    const Scene& s = scene(false);
    Files oldLayout = layout(40, 100, "Old.");
    const std::string types = "Packing LOGIC files... ";
    struct Case {
        std::string name;
        Files folder;
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    Files never = s.oldGame;
    Files stopped = s.oldGame;  // kro -a stopped early, a logic renamed by an editor
    for (const auto& [name, bytes] : oldLayout)
        if (name.find("VIEW.3") == std::string::npos && name != "LOGIC/LOGIC.0")
            stopped[name] = bytes;
    stopped["LOGIC/LOGIC.0.bak"] = oldLayout.at("LOGIC/LOGIC.0");
    std::string stoppedErr = "kro-pack: LOGIC/LOGIC.0: not there, but the game in . has LOGIC.0 (kro -a writes it; "
                             "--drop packs without it)\n";
    for (const char* view : {"VIEW.3", "VIEW.30", "VIEW.31", "VIEW.32", "VIEW.33", "VIEW.34", "VIEW.35", "VIEW.36",
             "VIEW.37", "VIEW.38", "VIEW.39"})
        stoppedErr += std::string("kro-pack: VIEW/") + view + ": not there, but the game in . has " + view +
            " (kro -a writes it; --drop packs without it)\n";
    Files noWords = s.oldGame;
    for (const auto& [name, bytes] : oldLayout)
        if (name != "WORDS.TXT")
            noWords[name] = bytes;
    Files onlyObject = scene(true).oldGame;  // a version-2 game where only kro -o ran
    onlyObject["OBJECT.NEW"] = oldLayout.at("OBJECT.NEW");
    const Case cases[] = {
        {"a version-2 game folder where only kro -o ran", onlyObject, {}, types + "Error.\n",
            "kro-pack: nothing to pack in .: no resource files, but the game in . has 41 resources: kro -a there "
            "writes them (--drop packs without them)\n"
            "kro-pack: WORDS.TXT: not there, but the game in . has WORDS.TOK (kro -w writes it; --drop keeps the "
            "game's WORDS.TOK)\n",
            1},
        {"a game folder that kro -a never ran in", never, {}, types + "Error.\n",
            "kro-pack: nothing to pack in .: no resource files, but the game in . has 41 "
            "resources: kro -a there writes them (--drop packs without them)\n",
            1},
        {"a folder that kro -a left unfinished", stopped, {}, types + "Error.\n", stoppedErr, 1},
        {"no WORDS.TXT, while the game has WORDS.TOK", noWords, {},
            "Packing LOGIC files... 1 resource.\nPacking PICTURE files... 0 resources.\n"
            "Packing VIEW files... 40 resources.\nPacking SOUND files... 0 resources.\n"
            "Enciphering OBJECT.NEW as OBJECT... Done.\nConverting WORDS.TXT to WORDS.TOK... Error.\n",
            "kro-pack: WORDS.TXT: not there, but the game in . has WORDS.TOK (kro -w writes it; --drop keeps the "
            "game's WORDS.TOK)\n",
            1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::TempDir dir;
        gw::writeFiles(dir.path, c.folder);
        kt::RunResult result = pack(dir.path, c.args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(filesOf(dir.path) == c.folder) << "nothing changed";

        // Into another folder, the game that DIR holds is the one to keep
        // (a version-2 one there asks for a signature first: an OUT without
        // a game gets version 3).
        if (c.name.find("version-2") != std::string::npos)
            continue;
        gw::writeFiles(dir.path, {{"out/", {}}});
        result = pack(dir.path, {"-o", "out"});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("the game in . has"), std::string::npos) << result.err;
        EXPECT_TRUE(kt::readTree(dir.path / "out").empty());
    }
    // --drop lets them go.
    kt::TempDir dir;
    gw::writeFiles(dir.path, stopped);
    const kt::RunResult dropped = pack(dir.path, {"--drop"});
    EXPECT_EQ(dropped.status, 0) << dropped.err;
}

TEST(PackSafety, AReportThatFailsAfterTheSwitchSaysTheGameIsWritten)
{
    // The reader of standard output is gone by the last line (SIGPIPE
    // ignored): the game is the new one, and the status says so, not
    // that nothing changed. Gone before anything was written: status 1.
    const Scene& s = scene(false);
    kt::TempDir dir;
    gw::writeFiles(dir.path, s.folder);
    kt::Running running = kt::startProgram(KRO_PACK_BINARY, dir.path, {"--drop"},
        withKey({.env = {"KRO_TEST_RAISE=STOP", "KRO_TEST_RAISE_AT=rename"},
            .faultShim = true,
            .ignoredSignals = {SIGPIPE}}));
    int held = 0;
    ASSERT_EQ(::waitpid(running.pid, &held, WUNTRACED), running.pid);
    ::close(running.outFd);
    running.outFd = -1;
    ::kill(running.pid, SIGCONT);
    const kt::RunResult result = kt::finishProgram(running);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err,
        "kro-pack: cannot write standard output: Broken pipe\n"
        "kro-pack: the game in . was written, but this report of it could not be\n");
    EXPECT_TRUE(gameOf(dir.path) == s.newGame);

    kt::TempDir before;
    gw::writeFiles(before.path, s.folder);
    const kt::RunResult full = pack(before.path, {"--drop"}, {.stdoutFile = "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(gameOf(before.path) == s.oldGame);
}

TEST(PackSafety, AListingNewerThanItsResourceIsSaid)
{
    // An assembly that failed or was forgotten: said, one line a file, and
    // the resources packed as they are. A logic listing that gives its
    // logic as it stands (kro-render -l just made it, or a comment was
    // added) is no such sign.
    kt::TempDir dir;
    Files files = layout(2, 7, "Hello.");
    const Bytes logic = files.at("LOGIC/LOGIC.0");
    const std::string listed = listLogic(logic, "LOGIC.0", "Lorn Pethic").text;
    files["LOGIC/LOGIC.0.txt"] = gw::bytesOf(listed + "// a note that changes nothing\n");
    files["LOGIC/LOGIC.1"] = logic;
    std::string changed = listed;
    changed.replace(changed.find("Hello."), 6, "Howdy.");
    files["LOGIC/LOGIC.1.txt"] = gw::bytesOf(changed);
    files["LOGIC/LOGIC.5.txt"] = gw::bytesOf(listed);
    files["VIEW/VIEW.1.txt"] = gw::bytesOf("a view's listing");
    gw::writeFiles(dir.path, files);
    const auto old = std::filesystem::last_write_time(dir.path / "LOGIC/LOGIC.0") - std::chrono::hours(1);
    for (const char* resource : {"LOGIC/LOGIC.0", "LOGIC/LOGIC.1", "VIEW/VIEW.1", "VIEW/VIEW.0"})
        std::filesystem::last_write_time(dir.path / resource, old);
    gw::writeFiles(dir.path, {{"out/", {}}});
    const kt::RunResult result = pack(dir.path, {"-s", "L", "-o", "out"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err,
        "kro-pack: LOGIC/LOGIC.1.txt is newer than LOGIC/LOGIC.1: assemble it with kro-render -c, or its changes "
        "are not in the game\n"
        "kro-pack: LOGIC/LOGIC.5.txt has no LOGIC/LOGIC.5 beside it: assemble it with kro-render -c, or it is not "
        "in the game\n"
        "kro-pack: VIEW/VIEW.1.txt is newer than VIEW/VIEW.1: assemble it with kro-render -c, or its changes are "
        "not in the game\n");
}

TEST(PackSafety, OutOfMemoryIsALineAndChangesNothing)
{
#ifdef KRO_SANITIZED
    GTEST_SKIP() << "the sanitizers' operator new cannot be replaced by the fault shim";
#endif
    const Scene& s = scene(false);
    for (const char* limit : {"KRO_TEST_NEW_LIMIT=50000", "KRO_TEST_NEW_LIMIT=600000"}) {
        SCOPED_TRACE(limit);
        kt::TempDir dir;
        gw::writeFiles(dir.path, s.folder);
        const kt::RunResult result = pack(dir.path, {"--drop"}, {.env = {limit}, .faultShim = true});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("out of memory"), std::string::npos) << result.err;
        EXPECT_TRUE(gameOf(dir.path) == s.oldGame);
    }
}

}  // namespace

namespace {

TEST(PackSafety, AJournalLeftIsFinishedUndoneOrLeftAlone)
{
    // As a stop can leave them: a switch being undone, with the new volume
    // in place and the old one under its second name; and a journal that
    // is not one kro-pack writes.
    const Scene& s = scene(false);
    kt::TempDir dir;
    gw::writeFiles(dir.path, s.oldGame);
    gw::writeFiles(dir.path,
        {{".BIGVOL.0.kro1-1", s.oldGame.at("BIGVOL.0")}, {"BIGVOL.0", s.newGame.at("BIGVOL.0")},
            {".kro-undo",
                gw::bytesOf("kro-switch 1\npid 1\nput BIGVOL.0 .BIGVOL.0.kro1-0 "
                            ".BIGVOL.0.kro1-1\nend\n")}});
    kt::RunResult result = kt::runKro(dir.path, {"-l", "0"});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(result.err,
        "kro: undid the switch to new game files that a stopped run left in .: the game there is "
        "the old one\n");
    Files game = gameOf(dir.path);
    game.erase("LOGIC.0");
    EXPECT_TRUE(game == s.oldGame) << "the old volume back, the journal gone";

    kt::TempDir damaged;
    gw::writeFiles(damaged.path, s.oldGame);
    gw::writeFiles(damaged.path, {{".kro-switch", gw::bytesOf("put ../../etc/passwd x y\n")}});
    const Files before = kt::readTree(damaged.path);
    for (bool isPack : {false, true}) {
        result = isPack ? pack(damaged.path, {}) : kt::runKro(damaged.path, {"-l", "0"});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("the switch of game files that a stopped run left in . can be neither finished nor "
                                  "undone: .kro-switch is damaged"),
            std::string::npos)
            << result.err;
        EXPECT_TRUE(kt::readTree(damaged.path) == before) << "nothing touched";
    }
}

}  // namespace
