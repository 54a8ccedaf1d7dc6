// The bundled demo game: in step with its source, and kro -a on a copy of it.
#include <gtest/gtest.h>

#include "demo_game.h"
#include "kro_runner.h"

namespace {

TEST(Demo, CommittedFilesAreThoseTheSourceWrites)
{
    gw::Files committed = kt::readTree(KRO_DEMO_DIR);
    EXPECT_TRUE(committed == gw::demoGame().files) << "rebuild the demo with: cmake --build build --target demo_game";
}

TEST(Demo, ExtractEverything)
{
    gw::DemoGame demo = gw::demoGame();
    kt::CliCase c{"kro -a on the demo", {"-a"}, demo.files, demo.output, 0, demo.extracted, {}};
    kt::expectCase(c);
}

TEST(Demo, LogicsInVersionTwoForm)
{
    gw::DemoGame demo = gw::demoGame();
    for (const auto& [name, bytes] : demo.v2Logics) {
        std::string number = name.substr(name.find('.') + 1);
        kt::expectCase({"kro -l2 " + number, {"-l2", number}, demo.files, "Extracting " + name + "... Done.\n", 0,
            {{name, bytes}}, {}});
    }
}

}  // namespace
