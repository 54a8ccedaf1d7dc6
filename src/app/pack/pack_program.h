// kro-pack: a folder that kro -a wrote, put back together as a game.
#pragma once

// The whole program after its start-up; returns the exit status: 0 the
// game written, 1 a problem with an input or an output (nothing in OUT
// changed), 2 a wrong command line, 3 the game written but standard output
// failed.
int packMain(int argc, char** argv);
