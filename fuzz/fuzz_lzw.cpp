// Fuzz target: any LZW stream and expanded length. The expander stays inside
// its output, stops, and gives what walking the tables gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/lzw.h"
#include "gamefiles/buffers.h"
#include "lzw_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static LzwTables tables;
    static gw::ReferenceLzw reference;
    // Up to 32 KiB: enough for the widths to reach 11 bits and start over.
    int fileLength = (data[0] | data[1] << 8) & 0x7FFF;
    std::vector<std::uint8_t> stream(data + 2, data + size);

    // Tables carry over from one input to the next, as from one record to
    // the next in a run, so stale entries are met as well.
    static std::vector<std::uint8_t> out(OUTPUT_BUF_SIZE);
    static std::vector<std::uint8_t> expected(OUTPUT_BUF_SIZE);
    std::fill(out.begin(), out.end(), 0xEE);
    std::fill(expected.begin(), expected.end(), 0xEE);
    bool ok = expand(tables, stream, out, fileLength);
    bool expectedOk = reference.expand(stream, expected, static_cast<std::size_t>(fileLength));
    if (ok != expectedOk || (ok && !std::equal(out.begin(), out.begin() + fileLength, expected.begin())))
        std::abort();
    // Nothing lands past the expanded length plus one string and the block
    // of its last copy, but the literals' strings at the far end.
    for (std::size_t i = static_cast<std::size_t>(fileLength) + DECODE_STACK_SIZE + 16;
         i < out.size() - LZW_LITERALS_ROOM; i++)
        if (out[i] != 0xEE)
            std::abort();
    return 0;
}
