// What the fuzz targets of the listings check of an assembler's problems:
// each at a line the listing has (its head line is right), in line order,
// with a reason; and no bytes where there are problems.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "listing/listing_text.h"

inline void checkProblems(const std::string& listing, const std::vector<listing::Problem>& problems, bool hasBytes)
{
    long lines = 1;
    for (char c : listing)
        lines += c == '\n' ? 1 : 0;
    int last = 0;
    for (const listing::Problem& problem : problems) {
        if (problem.line < 2 || problem.line > lines || problem.line < last || problem.reason.empty())
            std::abort();
        last = problem.line;
    }
    if (!problems.empty() && hasBytes)
        std::abort();
}
