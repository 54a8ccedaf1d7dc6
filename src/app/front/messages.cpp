// The programs' error lines: the program's own name, then what is wrong.
#include "app/front/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/report.h"

// Builds error texts as strings, which printError puts out as one line under the program's name; a
// zero errno gives EIO's reason instead of a success text.
std::string systemReason(int error) { return std::strerror(error != 0 ? error : EIO); }

std::string errorLine(std::string_view what)
{
    std::string line = programName();
    line += ": ";
    line += what;
    line += '\n';
    return line;
}

void printError(std::string_view what)
{
    // Joined first, so that name, text and newline go out in one fputs call.
    const std::string line = errorLine(what);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

std::string missingOutputFolder(const std::string& folder)
{
    return "the output folder " + folder + " does not exist: make it first (mkdir " + folder + ")";
}
