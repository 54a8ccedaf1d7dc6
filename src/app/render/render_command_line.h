// The kro-render command line: pictures and views to PNG, logics to text,
// sounds to MIDI.
#pragma once

// kro-render -p|-v|-l|-s [-n] [-o DIR] [-j N] [--] FILE..., -h, --help,
// --version. Returns the exit status: 0 when every file was done, 1 when
// any failed, 2 for a wrong command line. The files are worked on by N
// threads (the number of processors by default); what is printed, and
// every output, is as when they are taken one by one.
int renderMain(int argc, char** argv);
