// Output files: what two writers of one name leave, and a temporary name
// already taken is passed over.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "common/dump_file.h"
#include "game_writer.h"
#include "kro_runner.h"

namespace {

TEST(DumpFile, ReplacingPassesOverATakenTemporaryName)
{
    // An older OUT, and a file (of another run) with the first temporary
    // name that replacing it would use.
    kt::TempDir dir;
    const std::string taken = "." + std::string("OUT.kro") + std::to_string(::getpid()) + "-0";
    gw::writeFiles(dir.path, {{"OUT", gw::bytesOf("older")}, {taken, gw::bytesOf("not ours")}});
    const std::string out = (dir.path / "OUT").string();

    DumpFile file;
    ASSERT_TRUE(openDumpFile(file, out));
    const gw::Bytes bytes = gw::bytesOf("newer");
    writeDump(file, bytes.data(), bytes.size());
    ASSERT_TRUE(closeDumpFile(file));

    EXPECT_TRUE(kt::readTree(dir.path) == (gw::Files{{"OUT", bytes}, {taken, gw::bytesOf("not ours")}}));
}

// Writes bytes into file, which is open, and closes it.
bool finish(DumpFile& file, const gw::Bytes& bytes)
{
    writeDump(file, bytes.data(), bytes.size());
    return closeDumpFile(file);
}

TEST(DumpFile, AWriterThatFailsLeavesAnotherWritersFileAlone)
{
    // Two writers of OUT, in either process or thread: the first starts,
    // the second writes OUT whole, then the first fails (a write, a
    // signal, a file size limit) or is dropped. OUT is the second's, with
    // or without an older OUT before them.
    const gw::Bytes second = gw::bytesOf("the second writer's");
    for (bool older : {false, true}) {
        for (bool failedWrite : {false, true}) {
            SCOPED_TRACE(std::string(older ? "over an older file" : "a new name") +
                (failedWrite ? ", a failed write" : ", dropped"));
            kt::TempDir dir;
            if (older)
                gw::writeFiles(dir.path, {{"OUT", gw::bytesOf("older")}});
            const std::string out = (dir.path / "OUT").string();
            DumpFile first;
            ASSERT_TRUE(openDumpFile(first, out));
            const gw::Bytes part = gw::bytesOf("half of the first");
            writeDump(first, part.data(), part.size());
            {
                DumpFile other;
                ASSERT_TRUE(openDumpFile(other, out));
                ASSERT_TRUE(finish(other, second));
            }
            if (failedWrite) {
                ::close(first.fd);  // the next write fails
                writeDump(first, part.data(), part.size());
                EXPECT_FALSE(closeDumpFile(first));
            } else {
                discardDumpFile(first);
            }
            EXPECT_TRUE(kt::readTree(dir.path) == (gw::Files{{"OUT", second}}));
        }
    }
}

TEST(DumpFile, TwoCompleteWritersLeaveTheLaterOne)
{
    // Both complete: the one named last is there, whole, and nothing else.
    kt::TempDir dir;
    const std::string out = (dir.path / "OUT").string();
    DumpFile first;
    DumpFile second;
    ASSERT_TRUE(openDumpFile(first, out));
    ASSERT_TRUE(openDumpFile(second, out));
    ASSERT_TRUE(finish(second, gw::bytesOf("second")));
    ASSERT_TRUE(finish(first, gw::bytesOf("first, named last")));
    EXPECT_TRUE(kt::readTree(dir.path) == (gw::Files{{"OUT", gw::bytesOf("first, named last")}}));
}

}  // namespace

namespace {

struct stat factsOf(const std::filesystem::path& path)
{
    struct stat facts = {};
    EXPECT_EQ(::stat(path.c_str(), &facts), 0) << path;
    return facts;
}

// The descriptors this process has open.
std::size_t openDescriptors()
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST(DumpFile, TheSameBytesKeepTheOlderFile)
{
    const std::size_t descriptors = openDescriptors();
    // The new bytes, in one piece or several, against an older file: the
    // same ones keep it (the same file, its time now); any other ones
    // replace it whole, however far they go along with it.
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        bool kept;
    };
    const Case cases[] = {
        {"the same", {"abcdef"}, true},
        {"the same in pieces", {"ab", "", "cdef"}, true},
        {"other bytes", {"abcdeX"}, false},
        {"parting in the second piece", {"abc", "dXf"}, false},
        {"longer", {"abcdef", "g"}, false},
        {"shorter", {"abc"}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kt::TempDir dir;
        gw::writeFiles(dir.path, {{"OUT", gw::bytesOf("abcdef")}});
        const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(dir.path / "OUT", past);
        const struct stat before = factsOf(dir.path / "OUT");
        DumpFile file;
        ASSERT_TRUE(openDumpFile(file, (dir.path / "OUT").string()));
        std::string all;
        for (const std::string& piece : c.pieces) {
            writeDump(file, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
            all += piece;
        }
        ASSERT_TRUE(closeDumpFile(file));
        EXPECT_TRUE(kt::readTree(dir.path) == (gw::Files{{"OUT", gw::bytesOf(all)}})) << "no other file";
        const struct stat after = factsOf(dir.path / "OUT");
        EXPECT_EQ(after.st_ino == before.st_ino, c.kept);
        EXPECT_GT(std::filesystem::last_write_time(dir.path / "OUT"), past + std::chrono::minutes(30));
    }
    // The older files read are closed again, kept or replaced.
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST(DumpFile, WhatIsNoOlderFileIsNotRead)
{
    // A folder, a pipe, or a link in the name's place is never read as an
    // older file: the pipe is not waited on, the link not followed.
    kt::TempDir dir;
    gw::writeFiles(dir.path, {{"FOLDER/", {}}, {"TARGET", gw::bytesOf("same")}});
    ASSERT_EQ(::mkfifo((dir.path / "PIPE").c_str(), 0600), 0);
    std::filesystem::create_symlink("TARGET", dir.path / "LINK");
    const gw::Bytes same = gw::bytesOf("same");
    DumpFile file;
    ASSERT_TRUE(openDumpFile(file, (dir.path / "FOLDER").string()));
    EXPECT_FALSE(finish(file, same));
    EXPECT_TRUE(file.folderInTheWay);
    for (const char* name : {"PIPE", "LINK"}) {
        ASSERT_TRUE(openDumpFile(file, (dir.path / name).string()));
        EXPECT_TRUE(finish(file, same)) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.path / name))) << name;
    }
    EXPECT_EQ(kt::text(kt::readTree(dir.path)["TARGET"]), "same");
}

}  // namespace

namespace {

using Clock = std::filesystem::file_time_type::clock;

// OUT in a fresh folder holding older, an hour old.
void writeOlder(const kt::TempDir& dir, const gw::Bytes& older)
{
    gw::writeFiles(dir.path, {{"OUT", older}});
    std::filesystem::last_write_time(dir.path / "OUT", Clock::now() - std::chrono::hours(1));
}

gw::Bytes repeated(std::size_t size, std::uint8_t seed)
{
    gw::Bytes bytes(size);
    for (std::size_t i = 0; i < size; i++)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
    return bytes;
}

TEST(DumpFile, ANewFileHoldsOnlyItsOwnBytes)
{
    // While the new bytes are compared with the older file, another
    // program changes that file in place (bytes written over its start) or
    // cuts it short. Whatever the new bytes do next (part from it, or go on
    // as it was), the output is exactly the bytes written, and it is
    // written: never a byte of the other program's, never a failure. Small
    // files and files past what is held in memory alike.
    enum class Change { overwrite, cut };
    for (std::size_t size : {std::size_t{4000}, DumpFile::SAME_HELD_MAX + 300000}) {
        for (Change change : {Change::overwrite, Change::cut}) {
            for (bool parting : {false, true}) {
                SCOPED_TRACE(std::to_string(size) + (change == Change::cut ? " cut short" : " overwritten") +
                    (parting ? ", parting" : ", the same"));
                kt::TempDir dir;
                const gw::Bytes older = repeated(size, 1);
                writeOlder(dir, older);
                gw::Bytes mine = older;
                if (parting)
                    mine[size - 10] ^= 0xFF;
                const std::size_t half = size / 2;
                DumpFile file;
                ASSERT_TRUE(openDumpFile(file, (dir.path / "OUT").string()));
                writeDump(file, mine.data(), half);
                if (change == Change::overwrite) {
                    std::FILE* other = std::fopen((dir.path / "OUT").c_str(), "r+b");
                    ASSERT_NE(other, nullptr);
                    std::fwrite("FOREIGN BYTES!!", 1, 15, other);
                    std::fclose(other);
                } else {
                    std::filesystem::resize_file(dir.path / "OUT", 0);
                }
                writeDump(file, mine.data() + half, size - half);
                ASSERT_TRUE(closeDumpFile(file));
                EXPECT_TRUE(kt::readTree(dir.path) == (gw::Files{{"OUT", mine}}));
            }
        }
    }
}

TEST(DumpFile, TheSameBytesPastWhatIsHeldKeepTheOlderFile)
{
    // Past what is held in memory the new file is started and written while
    // the comparing goes on; when every byte turns out the same, the older
    // file is kept all the same and the started one leaves nothing behind.
    kt::TempDir dir;
    const gw::Bytes same = repeated(DumpFile::SAME_HELD_MAX + 300000, 5);
    writeOlder(dir, same);
    struct stat before = {};
    ASSERT_EQ(::stat((dir.path / "OUT").c_str(), &before), 0);
    DumpFile file;
    ASSERT_TRUE(openDumpFile(file, (dir.path / "OUT").string()));
    for (std::size_t at = 0; at < same.size(); at += 400000)
        writeDump(file, same.data() + at, std::min<std::size_t>(400000, same.size() - at));
    ASSERT_TRUE(closeDumpFile(file));
    struct stat after = {};
    ASSERT_EQ(::stat((dir.path / "OUT").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(kt::readTree(dir.path) == (gw::Files{{"OUT", same}}));
    EXPECT_GT(std::filesystem::last_write_time(dir.path / "OUT"), Clock::now() - std::chrono::minutes(30));
}

TEST(DumpFile, AnOlderFileIsKeptOnlyUnderItsOwnNameAlone)
{
    // The same bytes as the older file, but that file has a second name (a
    // hard link, as cp -al makes) or has been replaced under its name by
    // another writer since it was compared: the output is written as a new
    // file, the other name keeps its bytes and its time, and the other
    // writer's file gives way as any older file would.
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced under its name" : "a hard link");
        kt::TempDir dir;
        const gw::Bytes same = gw::bytesOf("the same bytes");
        writeOlder(dir, same);
        if (!replaced)
            std::filesystem::create_hard_link(dir.path / "OUT", dir.path / "SNAPSHOT");
        const auto snapshotTime = std::filesystem::last_write_time(dir.path / "OUT");
        DumpFile file;
        ASSERT_TRUE(openDumpFile(file, (dir.path / "OUT").string()));
        writeDump(file, same.data(), same.size());
        if (replaced) {
            gw::writeFiles(dir.path, {{"OTHER", gw::bytesOf("another writer's")}});
            std::filesystem::rename(dir.path / "OTHER", dir.path / "OUT");
        }
        ASSERT_TRUE(closeDumpFile(file));
        gw::Files expected = {{"OUT", same}};
        if (!replaced) {
            expected["SNAPSHOT"] = same;
            EXPECT_EQ(std::filesystem::last_write_time(dir.path / "SNAPSHOT"), snapshotTime);
            EXPECT_EQ(std::filesystem::hard_link_count(dir.path / "SNAPSHOT"), 1u);
        }
        EXPECT_TRUE(kt::readTree(dir.path) == expected);
        EXPECT_GT(std::filesystem::last_write_time(dir.path / "OUT"), Clock::now() - std::chrono::minutes(30));
    }
}

// A process number that no process has: that of a child that has ended.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(DumpFile, TemporariesOfEndedRunsAreRemoved)
{
    // What a run killed between naming its temporary file and the rename
    // left: the next file written in that folder removes it. Those of live
    // processes (this one's, its parent's), and what only looks like one,
    // stay.
    kt::TempDir dir;
    const std::string ended = std::to_string(endedProcess());
    const std::string self = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    const gw::Files staying = {{".OUT.kro" + self + "-0", gw::bytesOf("mine")},
        {".OUT.kro" + parent + "-3", gw::bytesOf("a live run's")}, {".OUT.kro" + ended + "-x", gw::bytesOf("no")},
        {"OUT.kro" + ended + "-0", gw::bytesOf("not hidden")}, {".OUT.kro" + ended + "-1/", {}}};
    gw::writeFiles(dir.path, staying);
    gw::writeFiles(dir.path,
        {{".OUT.kro" + ended + "-0", gw::bytesOf("left by a killed run")},
            {".A-LONG-NAME-CUT-SH.kro" + ended + "-12", gw::bytesOf("cut short")}});
    DumpFile file;
    ASSERT_TRUE(openDumpFile(file, (dir.path / "NEW").string()));
    ASSERT_TRUE(finish(file, gw::bytesOf("new")));
    gw::Files expected = staying;
    expected["NEW"] = gw::bytesOf("new");
    EXPECT_TRUE(kt::readTree(dir.path) == expected);
}

}  // namespace
