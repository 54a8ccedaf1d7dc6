// Output files: what two writers of one name leave, and a temporary name
// already taken is passed over.
#include <gtest/gtest.h>

#include <unistd.h>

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
