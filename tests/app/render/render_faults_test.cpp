// kro-render's outputs under faults: signals under -j, two writers of one
// name, closed standard streams, threads that cannot start, huge listings.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture_game.h"
#include "game_writer.h"
#include "kro_runner.h"
#include "sanitizers.h"

namespace {

using gw::Bytes;

// count logics named F000, F001, ...: a few hundred bytes of code that
// print one message, so that each listing takes a little while.
gw::Files logics(int count, std::vector<std::string>& names)
{
    gw::Files files;
    for (int n = 0; n < count; n++) {
        char name[16];
        std::snprintf(name, sizeof name, "F%03d", n);
        Bytes code;
        for (int i = 0; i < 40 + n % 7; i++)
            code.insert(code.end(), {0x65, 0x01, 0x01, static_cast<std::uint8_t>(i)});  // print(m1); increment(vi)
        code.push_back(0x00);
        files[name] = gw::makeLogic(code, {"message " + std::string(name) + std::string(200, '.')});
        names.push_back(name);
    }
    return files;
}

TEST(RenderFaults, SignalsUnderManyThreadsRemoveOnlyUnfinishedFiles)
{
    // kro-render -j 8 -l on 200 logics, half of them with an older listing,
    // stopped by a signal at a moment drawn at random within the time a run
    // takes; every other round on a file system without nameless files,
    // where each file is written under a temporary name. Afterwards no temporary file is left; every older listing is
    // still there or replaced by the whole new one; every listing reported
    // Done. is there, whole; nothing else is in the folder.
    std::vector<std::string> names;
    const gw::Files inputs = logics(200, names);
    const Bytes older = gw::bytesOf("an older listing");
    std::vector<std::string> args = {"-j", "8", "-l"};
    args.insert(args.end(), names.begin(), names.end());

    kt::TempDir reference;
    gw::writeFiles(reference.path, inputs);
    kt::RunResult full = kt::runProgram(KRO_RENDER_BINARY, reference.path, args);
    ASSERT_EQ(full.status, 0);
    const gw::Files listed = kt::readTree(reference.path);
    const auto runMicroseconds = static_cast<unsigned>(full.seconds * 1e6);

    std::mt19937 random(20261225);
    const std::pair<const char*, int> signals[] = {{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}};
    int stopped = 0;
    for (int round = 0; round < 60; round++) {
        const auto [signalName, number] = signals[round % 3];
        const unsigned delay = std::uniform_int_distribution<unsigned>(0, runMicroseconds)(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", SIG" + signalName + " after " + std::to_string(delay) +
            " us" + (round % 2 == 1 ? ", under temporary names" : ""));
        kt::TempDir dir;
        gw::Files start = inputs;
        for (std::size_t i = 0; i < names.size(); i += 2)
            start[names[i] + ".txt"] = older;
        gw::writeFiles(dir.path, start);
        const bool named = round % 2 == 1;
        kt::RunOptions options;
        if (named)
            options = {.env = {"KRO_TEST_NO_TMPFILE=1"}, .faultShim = true};
        kt::Running running = kt::startProgram(KRO_RENDER_BINARY, dir.path, args, options);
        ::usleep(delay);
        ::kill(running.pid, number);
        kt::RunResult result = kt::finishProgram(running);
        EXPECT_TRUE(result.status == 0 || result.status == 128 + number) << result.status;
        stopped += result.status != 0;

        const gw::Files tree = kt::readTree(dir.path);
        for (const auto& [name, bytes] : tree) {
            if (name[0] == '.') {
                ADD_FAILURE() << "a temporary file is left: " << name;
                continue;
            }
            if (inputs.count(name))
                continue;
            auto isNew = listed.find(name);
            if (isNew == listed.end())
                ADD_FAILURE() << "unexpected " << name;
            else if (bytes != isNew->second && !(start.count(name) && bytes == older))
                ADD_FAILURE() << name << " is neither the older file nor the whole new one";
        }
        for (std::size_t i = 0; i < names.size(); i++) {
            const std::string output = names[i] + ".txt";
            if (start.count(output) && !tree.count(output))
                ADD_FAILURE() << "the older " << output << " is gone and no new one is there";
            if (result.out.find("Rendering " + names[i] + "... Done.\n") != std::string::npos &&
                (!tree.count(output) || tree.at(output) != listed.at(output)))
                ADD_FAILURE() << output << " was reported done but is not there whole";
        }
    }
    // The rounds must have stopped runs, or they test nothing.
    EXPECT_GT(stopped, 15);
}

TEST(RenderFaults, AStoppedRunLeavesAnotherRunsFilesAlone)
{
    // Two kro-render into one -o folder: the first is held at its first
    // write, the second runs to its end, then a signal stops the first.
    std::vector<std::string> names;
    const gw::Files inputs = logics(6, names);
    std::vector<std::string> args = {"-l", "-o", "out"};
    args.insert(args.end(), names.begin(), names.end());
    kt::TempDir reference;
    gw::writeFiles(reference.path, gw::with(inputs, {{"out/", {}}}));
    ASSERT_EQ(kt::runProgram(KRO_RENDER_BINARY, reference.path, args).status, 0);
    const gw::Files expected = kt::readTree(reference.path);

    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        kt::TempDir dir;
        gw::writeFiles(dir.path, gw::with(inputs, {{"out/", {}}}));
        std::vector<std::string> withJobs = {"-j", jobs};
        withJobs.insert(withJobs.end(), args.begin(), args.end());
        kt::Running first = kt::startProgram(KRO_RENDER_BINARY, dir.path, withJobs,
            {.env = {"KRO_TEST_RAISE=STOP", "KRO_TEST_RAISE_AT=write"}, .faultShim = true});
        int held = 0;
        ASSERT_EQ(::waitpid(first.pid, &held, WUNTRACED), first.pid);
        ASSERT_TRUE(WIFSTOPPED(held));
        EXPECT_EQ(kt::runProgram(KRO_RENDER_BINARY, dir.path, withJobs).status, 0);
        ::kill(first.pid, SIGTERM);
        ::kill(first.pid, SIGCONT);
        EXPECT_EQ(kt::finishProgram(first).status, 128 + SIGTERM);
        EXPECT_TRUE(kt::readTree(dir.path) == expected);
    }
}

TEST(RenderFaults, TwoInputsWithOneOutputName)
{
    // The later input is an error of its own and the earlier one's outputs
    // are kept, on any number of threads.
    const Bytes first = gw::makeLogic(gw::hex("00"), {"first"});
    const Bytes second = gw::makeLogic(gw::hex("01 05 00"), {"second"});
    const Bytes picture = gw::makePicture(7, 300);
    const gw::Files inputs = {{"a/X", first}, {"b/X", second}, {"a/P", picture}, {"b/P", gw::makePicture(8, 300)},
        {"out/", {}}, {"Y", first}};
    kt::TempDir reference;
    gw::writeFiles(reference.path, inputs);
    kt::runProgram(KRO_RENDER_BINARY, reference.path, {"-l", "-o", "out", "a/X"});
    kt::runProgram(KRO_RENDER_BINARY, reference.path, {"-p", "-o", "out", "a/P"});
    kt::runProgram(KRO_RENDER_BINARY, reference.path, {"-l", "Y"});
    const gw::Files onlyTheEarlier = kt::readTree(reference.path);

    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    const Case cases[] = {
        {{"-l", "-o", "out", "a/X", "b/X"}, "Rendering a/X... Done.\nRendering b/X... Error.\n",
            "kro-render: b/X: not rendered, since its output out/X.txt is also that of a/X\n"},
        {{"-p", "-o", "out", "a/P", "b/P", "a/P"},
            "Rendering a/P... Done.\nRendering b/P... Error.\nRendering a/P... Error.\n",
            "kro-render: b/P: not rendered, since its output out/P.vis.png is also that of a/P\n"
            "kro-render: a/P: not rendered, since its output out/P.vis.png is also that of a/P\n"},
        {{"-l", "-o", "out", "c/X", "b/X"}, "Rendering c/X... Error.\nRendering b/X... Error.\n",
            "kro-render: cannot read c/X: No such file or directory\n"
            "kro-render: b/X: not rendered, since its output out/X.txt is also that of c/X\n"},
        {{"-l", "Y", "./Y"}, "Rendering Y... Done.\nRendering ./Y... Error.\n",
            "kro-render: ./Y: not rendered, since its output ./Y.txt is also that of Y\n"},
    };
    for (const char* jobs : {"1", "2", "8"}) {
        kt::TempDir dir;
        gw::writeFiles(dir.path, inputs);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("-j ") + jobs + " " + c.args.back());
            std::vector<std::string> args = {"-j", jobs};
            args.insert(args.end(), c.args.begin(), c.args.end());
            kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, args);
            EXPECT_EQ(result.out, c.out);
            EXPECT_EQ(result.err, c.err);
            EXPECT_EQ(result.status, 1);
        }
        EXPECT_TRUE(kt::readTree(dir.path) == onlyTheEarlier);
    }
}

TEST(RenderFaults, ClosedStandardStreams)
{
    // 2>&- or >&- (or <&-) under -j: no output file takes the place of a
    // standard stream, so no text lands in a listing.
    std::vector<std::string> names;
    const gw::Files inputs = logics(12, names);
    std::vector<std::string> args = {"-j", "4", "-l"};
    for (const std::string& name : names) {
        args.push_back(name);
        args.push_back("missing-" + name);
    }
    kt::TempDir reference;
    gw::writeFiles(reference.path, inputs);
    ASSERT_EQ(kt::runProgram(KRO_RENDER_BINARY, reference.path, args).status, 1);
    const gw::Files expected = kt::readTree(reference.path);
    for (const std::vector<int>& closed : {std::vector<int>{1}, {2}, {0, 1, 2}}) {
        SCOPED_TRACE(testing::PrintToString(closed));
        kt::TempDir dir;
        gw::writeFiles(dir.path, inputs);
        kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, args, {.closedStreams = closed});
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(kt::readTree(dir.path) == expected);
    }
}

TEST(RenderFaults, ThreadsThatCannotBeStarted)
{
#ifdef KRO_SANITIZED
    GTEST_SKIP() << "the sanitizers start threads where the fault shim cannot refuse them";
#endif
    // None, or only some, of the threads asked for can be started: the run
    // works on with those it has (at least its own) and prints and writes
    // what a run of one thread does.
    std::vector<std::string> names;
    const gw::Files inputs = logics(9, names);
    std::vector<std::string> args = {"-l"};
    args.insert(args.end(), names.begin(), names.end());
    kt::TempDir reference;
    gw::writeFiles(reference.path, inputs);
    std::vector<std::string> oneThread = {"-j", "1"};
    oneThread.insert(oneThread.end(), args.begin(), args.end());
    const kt::RunResult expected = kt::runProgram(KRO_RENDER_BINARY, reference.path, oneThread);
    ASSERT_EQ(expected.status, 0);
    for (const char* started : {"0", "1", "3"}) {
        SCOPED_TRACE(std::string(started) + " threads");
        kt::TempDir dir;
        gw::writeFiles(dir.path, inputs);
        std::vector<std::string> eight = {"-j", "8"};
        eight.insert(eight.end(), args.begin(), args.end());
        kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, eight,
            {.env = {std::string("KRO_TEST_THREADS=") + started}, .faultShim = true});
        EXPECT_EQ(result.out, expected.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(kt::readTree(dir.path) == kt::readTree(reference.path));
    }
}

TEST(RenderFaults, AListingPastItsLimit)
{
    // 2,100 lines that each print one message of 32,000 bytes: a listing of
    // about 67 MB, past the 64 MiB limit. The file fails with its reason and
    // nothing is written; the listing is never held whole, so the run stays
    // far below the listing's size in memory. The file after it is listed.
    Bytes code;
    for (int i = 0; i < 2100; i++)
        code.insert(code.end(), {0x65, 0x01});
    code.push_back(0x00);
    const Bytes huge = gw::makeLogic(code, {std::string(32000, 'x')});
    const Bytes small = gw::makeLogic(gw::hex("00"), {});
    kt::TempDir dir;
    gw::writeFiles(dir.path, {{"HUGE", huge}, {"SMALL", small}});
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-j", jobs, "-l", "HUGE", "SMALL"});
        EXPECT_EQ(result.out, "Rendering HUGE... Error.\nRendering SMALL... Done.\n");
        EXPECT_EQ(result.err, "kro-render: HUGE: listing larger than 67108864 bytes\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(kt::readTree(dir.path) ==
            (gw::Files{{"HUGE", huge}, {"SMALL", small},
                {"SMALL.txt", gw::bytesOf("// SMALL: 1 bytes of code, 0 messages (plain)\nreturn();\n\n")}}));
#ifndef KRO_SANITIZED
        EXPECT_LT(result.peakKiB, 32 * 1024) << "the listing was held in memory";
#endif
    }
}

}  // namespace

namespace {

TEST(RenderFaults, AnOlderOutputThatFailsIsReplaced)
{
    // Outputs that come out the same as the older files of their names,
    // where an older file cannot take the new time (another user's, an
    // immutable one) or fails to read partway through the comparing (a
    // failing disk): the output is written in its place, whole, the run
    // succeeds, and every output's time is now.
    kt::TempDir dir;
    gw::writeFiles(dir.path, gw::fixtureWith({}));
    ASSERT_EQ(kt::runKro(dir.path, {"-a"}).status, 0);
    ASSERT_EQ(kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-p", "PICTURE/PICTURE.0"}).status, 0);
    const gw::Files before = kt::readTree(dir.path);
    const auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path))
        if (entry.is_regular_file())
            std::filesystem::last_write_time(entry.path(), anHourAgo);

    kt::RunResult kro = kt::runKro(dir.path, {"-a"}, {.env = {"KRO_TEST_NO_FUTIMENS=1"}, .faultShim = true});
    EXPECT_EQ(kro.status, 0) << kro.out;
    kt::RunResult render = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-p", "PICTURE/PICTURE.0"},
        {.env = {"KRO_TEST_EIO=PICTURE/PICTURE.0.vis.png", "KRO_TEST_EIO_AFTER=2"}, .faultShim = true});
    EXPECT_EQ(render.out, "Rendering PICTURE/PICTURE.0... Done.\n");
    EXPECT_EQ(render.err, "");
    EXPECT_EQ(render.status, 0);

    EXPECT_TRUE(kt::readTree(dir.path) == before);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path)) {
        const std::string name = entry.path().filename().string();
        const bool input = name.find("DIR") != std::string::npos || name.find("VOL.") != std::string::npos ||
            name == "OBJECT" || name == "WORDS.TOK";
        if (entry.is_regular_file() && !input && name != "PICTURE.0.pri.png") {
            EXPECT_GT(entry.last_write_time(), anHourAgo + std::chrono::minutes(30)) << entry.path();
        }
    }
}

}  // namespace
