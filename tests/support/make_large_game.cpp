// make_large_game DIR: writes the benchmark's large game (256 entries per
// type, from its fixed seed) into DIR, for the tests of whole games.
#include <cstdio>

#include "large_game.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_large_game DIR\n");
        return 2;
    }
    gw::writeFiles(argv[1], bench::largeGame(256));
    return 0;
}
