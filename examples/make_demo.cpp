// Writes the demo game into a folder: make_demo examples/demo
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
        gw::writeFiles(argv[1], gw::demoGame().files);
    } catch (const std::exception& e) {
        std::printf("make_demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
