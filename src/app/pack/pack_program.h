// kro-pack: a folder that kro -a wrote, put back together as a game.
#pragma once

// The whole program after its start-up; returns the exit status: 0 the
// game written, 1 a problem with an input or an output, 2 a wrong command
// line.
int packMain(int argc, char** argv);
