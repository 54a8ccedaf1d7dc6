// Messages to the user and the fatal end of a run.
#include "common/report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const char* name = "kro";

// Flushes what was printed; a failed write ends the run.
void flushMessage()
{
    static bool reported = false;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return;
    int error = errno;
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", name, std::strerror(error != 0 ? error : EIO));
    }
    throw FatalExit{1};
}

}  // namespace

std::string groupedNumber(unsigned long long number)
{
    const std::string digits = std::to_string(number);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

void setProgramName(const char* programName) { name = programName; }

const char* programName() { return name; }

void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);  // NOLINT(clang-analyzer-valist.Uninitialized): va_start above; a known false report
    va_end(args);
    flushMessage();
}

void fatal(int status, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);  // NOLINT(clang-analyzer-valist.Uninitialized): va_start above; a known false report
    va_end(args);
    flushMessage();
    throw FatalExit{status};
}
