// The fixture game end to end: kro -a, and kro -l2 of each logic. (The
// bundled demo is checked against its sources by the demo_sources test,
// and played in an interpreter by interpreter_demo.)
#include <gtest/gtest.h>

#include "fixture_game.h"
#include "kro_runner.h"

namespace {

TEST(FixtureGame, ExtractEverything)
{
    gw::FixtureGame demo = gw::fixtureGame();
    kt::CliCase c{"kro -a on the fixture game", {"-a"}, demo.files, demo.output, 0, demo.extracted, {}};
    kt::expectCase(c);
}

TEST(FixtureGame, LogicsInVersionTwoForm)
{
    gw::FixtureGame demo = gw::fixtureGame();
    for (const auto& [name, bytes] : demo.v2Logics) {
        std::string number = name.substr(name.find('.') + 1);
        kt::expectCase({"kro -l2 " + number, {"-l2", number}, demo.files, "Extracting " + name + "... Done.\n", 0,
            {{name, bytes}}, {}});
    }
}

}  // namespace
