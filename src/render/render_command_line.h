// The kro-render command line: PICTURE and VIEW files to PNG.
#pragma once

// kro-render -p [-n] [-j N] FILE... or -v [-n] [-j N] FILE...; returns the
// exit status: 0 when every file was rendered, 1 when any failed, 2 for the
// usage text. The files are rendered on N threads (the number of
// processors by default); what is printed, and every image, is as when they
// are rendered one by one.
int renderMain(int argc, char** argv);
