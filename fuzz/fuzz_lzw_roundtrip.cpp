// Fuzz target: any data through the test-side encoder and back through the
// expander comes out byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "codecs/lzw.h"
#include "game_writer.h"
#include "gamefiles/buffers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static LzwTables tables;
    if (size > MAX_RECORD_LENGTH)
        size = MAX_RECORD_LENGTH;
    std::vector<std::uint8_t> plain(data, data + size);
    std::vector<std::uint8_t> stream = gw::lzwEncode(plain);
    if (!expand(tables, stream, outputBuf, static_cast<int>(size)))
        std::abort();
    if (!std::equal(plain.begin(), plain.end(), outputBuf.begin()))
        std::abort();
    return 0;
}
