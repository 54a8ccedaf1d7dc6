// The kro-render command line: PICTURE and VIEW files to PNG.
#pragma once

// kro-render -p [-n] FILE... or -v [-n] FILE...; returns the exit status:
// 0 when every file was rendered, 1 when any failed, 2 for the usage text.
int renderMain(int argc, char** argv);
