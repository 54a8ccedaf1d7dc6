// Writes the demo game's pictures, views, sounds and OBJECT.NEW into a
// folder, as kro -a would: make_demo FOLDER (scripts/demo-build.sh adds
// the logics and the words and packs the game).
#include <cstdio>
#include <exception>

#include "demo_game.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: make_demo FOLDER\n");
        return 2;
    }
    try {
        gw::writeFiles(argv[1], gw::demoResources());
    } catch (const std::exception& e) {
        std::printf("make_demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
