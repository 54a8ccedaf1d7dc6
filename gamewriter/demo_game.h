// The bundled demo game, and what kro must make of it.
#pragma once

#include <string>

#include "game_writer.h"

namespace gw {

struct DemoGame {
    Files files;         // DEMODIR, DEMOVOL.0, DEMOVOL.1, OBJECT, WORDS.TOK
    Files extracted;     // what kro -a writes: LOGIC/LOGIC.0 and on, OBJECT.NEW, WORDS.TXT
    Files v2Logics;      // LOGIC.n as kro -l2 n writes them
    std::string output;  // what kro -a prints after its banner
};

DemoGame demoGame();

// The demo game's files with more added to them (an entry of the same name
// replaced): the usual start of a test folder.
Files demoWith(const Files& more);

}  // namespace gw
