// Output files: a temporary name already taken is passed over.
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

}  // namespace
