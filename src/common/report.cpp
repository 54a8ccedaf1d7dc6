// Messages to the user and the fatal end of a run.
#include "common/report.h"

#include <cstdio>

void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);  // NOLINT(clang-analyzer-valist.Uninitialized): va_start above; a known false report
    va_end(args);
}

void fatal(int status, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);  // NOLINT(clang-analyzer-valist.Uninitialized): va_start above; a known false report
    va_end(args);
    throw FatalExit{status};
}
