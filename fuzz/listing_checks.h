// What the fuzz targets of the listings check. The first byte of an input
// chooses: even, the rest is a file of the format, whose listing has its
// head line, ends its last line and assembles back to the same bytes; odd,
// the rest is a listing after the format's head line, which assembles or
// names its problems (each at a line the listing has, in line order, with
// a reason, and no bytes), and what it assembles to lists and assembles back
// to the same bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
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

// name: the file's name in the head line, such as VIEW.1. list(bytes) gives
// a listing (.text), assemble(text) what it assembles to (.bytes,
// .problems), isKind(text) whether a head line is the format's.
template <typename List, typename Assemble, typename IsKind>
int fuzzListing(
    const std::uint8_t* data, std::size_t size, const std::string& name, List list, Assemble assemble, IsKind isKind)
{
    auto roundTrip = [&](std::span<const std::uint8_t> file) {
        const auto listing = list(file);
        if (listing.text.rfind("// " + name + ": ", 0) != 0 || listing.text.back() != '\n' || !isKind(listing.text))
            std::abort();
        const auto back = assemble(listing.text);
        if (!back.problems.empty() || back.bytes.size() != file.size() ||
            !std::equal(file.begin(), file.end(), back.bytes.begin()))
            std::abort();
    };
    if (size == 0)
        return 0;
    // Up to 16 KiB: every part of a file, listings that stay small.
    const std::span<const std::uint8_t> rest(data + 1, size - 1 > 16384 ? 16384 : size - 1);
    if (data[0] % 2 == 0) {
        roundTrip(rest);
        return 0;
    }
    const std::string listing =
        "// " + name + ": fuzzed\n" + std::string(reinterpret_cast<const char*>(rest.data()), rest.size());
    const auto assembled = assemble(listing);
    checkProblems(listing, assembled.problems, !assembled.bytes.empty());
    if (assembled.problems.empty())
        roundTrip(assembled.bytes);
    return 0;
}
