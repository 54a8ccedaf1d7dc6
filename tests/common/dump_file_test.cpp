// Output files: what two writers of one name leave, and a temporary name
// already taken is passed over.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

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
