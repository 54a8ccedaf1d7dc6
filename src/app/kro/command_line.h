// The command line: one operation per run.
#pragma once

// Runs the program for one command line and returns its exit status:
// 0 on success and after the usage text, 2 for a wrong command line, 1 when
// an operation failed (fatal errors included, which end the run at once).
int kroMain(int argc, char** argv);
