// The programs' error lines: the program's own name, then what is wrong.
#pragma once

#include <string>
#include <string_view>

// The system's reason for the error (an errno value), EIO's when there is
// none.
std::string systemReason(int error);

// "NAME: what\n", NAME the program's own (setProgramName).
std::string errorLine(std::string_view what);

// The line on standard error, at once.
void printError(std::string_view what);

// What is said of an output folder that is not there: the command line is
// right, the folder is to be made first.
std::string missingOutputFolder(const std::string& folder);
