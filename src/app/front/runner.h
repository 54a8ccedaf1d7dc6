// kro-render's runner: files worked on by many threads, reported in order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// What one file gave: the rest of its line on standard output, what goes to
// standard error, whether it was done, and whether an output could not be
// written (not the input's fault).
struct Outcome {
    std::string text;
    std::string error;
    bool done = false;
    bool writeFailed = false;
};

// Works on files 0 to count - 1 with work, on up to jobs threads that take
// them in turn, and reports them in order: begin(i), then end(outcome) once
// file i is done, so that what is reported is what one-by-one work
// reports. With one job (or where the system starts no thread) each file's
// begin comes before its work starts. work must not throw.
void runInOrder(std::size_t count, unsigned jobs, const std::function<Outcome(std::size_t)>& work,
    const std::function<void(std::size_t)>& begin, const std::function<void(const Outcome&)>& end);
