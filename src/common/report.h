// Messages to the user and the fatal end of a run.
#pragma once

#include <cstdarg>
#include <string>

// Every text the program shows goes through say(), so the compiler checks
// each format against its arguments. Each message is flushed at once, so
// progress shows as it happens and survives a signal. When standard output
// cannot be written (a full disk, a closed pipe's reader gone), the reason
// goes to standard error once and the run ends with status 1 (FatalExit).
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A number's digits grouped by commas in threes, as the texts print sizes:
// 14,116.
std::string groupedNumber(unsigned long long number);

// The program's name as its texts give it ("kro", "kro-render",
// "kro-pack"), whatever the file it runs from is called: each program's
// entry sets it first.
void setProgramName(const char* name);
const char* programName();

// A fatal error ends the run: the text is printed where the error is met,
// then FatalExit unwinds to the command front end, which turns it into the
// exit status. On the way out every open file is closed and every
// temporary output file removed by its owner.
struct FatalExit {
    int status;
};

[[noreturn]] void fatal(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));
