// The fixture game of the tests: every record form a game can hold (LZW
// and stored logics, an empty entry, pictures in the compressed form, two
// volumes), and what kro must make of it.
#pragma once

#include <string>

#include "game_writer.h"

namespace gw {

struct FixtureGame {
    Files files;         // DEMODIR, DEMOVOL.0, DEMOVOL.1, OBJECT, WORDS.TOK
    Files extracted;     // what kro -a writes: LOGIC/LOGIC.0 and on, OBJECT.NEW, WORDS.TXT
    Files v2Logics;      // LOGIC.n as kro -l2 n writes them
    std::string output;  // what kro -a prints after its banner
};

FixtureGame fixtureGame();

// The fixture game's files with more added to them (an entry of the same name
// replaced): the usual start of a test folder.
Files fixtureWith(const Files& more);

}  // namespace gw
