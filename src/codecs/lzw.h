// The LZW code stream of compressed volume records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Codes 0-255 are single bytes, 256 starts over, 257 ends the data and 258 up
// name dictionary entries. Codes are packed least significant bit first; the
// width starts at 9 bits and grows to 11 (a step to 12 is refused).
constexpr unsigned LZW_LITERALS = 256;  // codes below name single bytes
constexpr unsigned LZW_START_OVER = 256;
constexpr unsigned LZW_END = 257;
constexpr unsigned LZW_FIRST_ENTRY = 258;
constexpr int LZW_FIRST_WIDTH = 9;
constexpr int LZW_LAST_WIDTH = 11;
constexpr int LZW_REFUSED_WIDTH = 12;                       // the step the expander will not take
constexpr unsigned LZW_ENTRIES_END = 1u << LZW_LAST_WIDTH;  // the first entry an 11-bit code cannot name
constexpr unsigned LZW_TABLE_SIZE = 18041;
constexpr unsigned DECODE_STACK_SIZE = 4000;

// The dictionary tables of one extraction, zero-filled when made and freed
// when gone. They serve every record of the extraction: a 256 starts the
// numbering over but clears nothing, so a damaged stream that names an entry
// it never stored reads what an earlier record left there, as the format's
// own extractor did.
struct LzwTables {
    struct State;
    std::unique_ptr<State> state;

    LzwTables();
    ~LzwTables();
    LzwTables(const LzwTables&) = delete;
    LzwTables& operator=(const LzwTables&) = delete;
};

// The bytes at the far end of an output with room to spare (past fileLength,
// the longest string and a block) where expand puts a copy of the 256
// literals' strings, so that it copies every string from the output.
constexpr std::size_t LZW_LITERALS_ROOM = 256 + 16;

// Expands the stream in input into output until fileLength bytes are written
// or the end code comes; bytes the stream does not reach are zero. The last
// string may run past fileLength, and what lies past it is not kept, nor are
// the literals' strings at the far end, but nothing is written past the end
// of output. Returns false when the data is damaged beyond expansion (a
// string longer than the decode stack).
bool expand(LzwTables& tables, std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int fileLength);

// Codes packed least significant bit first, each at the width given with
// it, into out, which has room for them all (and a byte more).
struct LzwCodeWriter {
    std::uint8_t* out;
    std::size_t length = 0;
    std::uint64_t bits = 0;
    int count = 0;

    void put(unsigned code, int width)
    {
        bits |= static_cast<std::uint64_t>(code) << count;
        count += width;
        while (count >= 8) {
            out[length++] = static_cast<std::uint8_t>(bits);
            bits >>= 8;
            count -= 8;
        }
    }
    void finish()
    {
        if (count > 0)
            out[length++] = static_cast<std::uint8_t>(bits);
        count = 0;
        bits = 0;
    }
};

// The encoder's dictionary, one per thread that compresses: a direct table
// of every (entry, byte) pair that an 11-bit code can make, each the code
// of the entry that the pair names, 0 for none (no entry has code 0); 2048
// x 256 codes of 16 bits, 1 MiB. A step is one load and one test, with no
// search: measured, that is about 1.5 times as fast as an open-addressed
// table of 16 KiB, whose collisions and found-or-not branches cost more
// than the larger table's cache misses. The pairs stored since the last
// start-over are listed, and only they are cleared at the next one.
struct LzwEncoder {
    std::vector<std::uint16_t> child = std::vector<std::uint16_t>(std::size_t{LZW_ENTRIES_END} << 8, 0);
    std::array<std::uint32_t, LZW_ENTRIES_END + 1> stored{};
    std::size_t storedCount = 0;
    std::vector<std::uint16_t> codes;  // a stream's codes, before they are packed
    std::vector<std::uint8_t> stream;  // a stream for a caller that keeps a copy of its exact length
};

// The code stream that expand reads back as data: 256 first; greedy (the
// longest string of the dictionary at each step), so that the same bytes
// always give the same stream; each code at the width that the expander
// reads at that point; 256 again, and a fresh dictionary, before an entry
// that an 11-bit code cannot name would be needed; 257 at the end.
void lzwEncode(LzwEncoder& encoder, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& stream);
