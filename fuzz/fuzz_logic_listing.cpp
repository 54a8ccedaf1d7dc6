// Fuzz target: any LOGIC file. The listing never fails, has its head line,
// ends its last line, and every byte of the code is taken by exactly one
// instruction (listed, or a jump taken as else). Written in pieces, the
// listing is the same text, and stopping the pieces stops it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "logic/logic_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Up to 16 KiB: deep enough nesting, and listings that stay small.
    if (size > 16384)
        size = 16384;
    LogicListing listing = listLogic(std::span(data, size), "LOGIC.1", "Lorn Pethic");
    if (listing.text.rfind("// LOGIC.1: ", 0) != 0 || listing.text.back() != '\n')
        std::abort();
    std::string pieces;
    LogicListing written = listLogic(std::span(data, size), "LOGIC.1", "Lorn Pethic", [&](std::string_view piece) {
        pieces += piece;
        return true;
    });
    if (pieces != listing.text || !written.text.empty() || written.stopped || written.damaged != listing.damaged)
        std::abort();
    int calls = 0;
    LogicListing stopped = listLogic(std::span(data, size), "LOGIC.1", "Lorn Pethic", [&](std::string_view) {
        calls++;
        return false;
    });
    if (calls != 1 || !stopped.stopped)
        std::abort();
    if (size < 2) {
        if (!listing.spans.empty() || !listing.damaged)
            std::abort();
        return 0;
    }
    const long long codeEnd = std::min<long long>(static_cast<long long>(size), 2 + (data[0] | data[1] << 8));
    std::vector<std::pair<long long, long long>> spans = listing.spans;
    std::sort(spans.begin(), spans.end());
    long long at = 2;
    for (auto [start, end] : spans) {
        if (start != at || end <= start)
            std::abort();
        at = end;
    }
    if (at != codeEnd)
        std::abort();
    return 0;
}
