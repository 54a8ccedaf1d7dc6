// The LZW code stream of compressed volume records.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// Codes 0-255 are single bytes, 256 starts over, 257 ends the data and 258 up
// name dictionary entries. Codes are packed least significant bit first; the
// width starts at 9 bits and grows to 11 (a step to 12 is refused).
constexpr unsigned LZW_TABLE_SIZE = 18041;
constexpr unsigned DECODE_STACK_SIZE = 4000;

extern std::uint32_t* prefix_code;
extern std::uint8_t* append_character;
extern std::array<std::uint8_t, DECODE_STACK_SIZE> decode_stack;
extern int BITS;
extern int MAX_VALUE;
extern int MAX_CODE;

// Allocates the dictionary tables; they serve every record of one extraction.
void initLZW();
// Clears the bit reader; called before each record.
void resetLZW();
// Frees the tables (safe to call when they are not allocated).
void closeLZW();

// Sets the code width; returns 1 when the width (12) is refused, else 0.
int setBITS(int value);

// The next code from the stream at *input. Bytes at or past inputEnd read as
// zero bytes and the position never passes inputEnd.
unsigned input_code(const std::uint8_t** input, const std::uint8_t* inputEnd);

// Unwinds the string of code from buffer up, last byte first, and returns
// the position of its first byte; nullptr when the string does not fit in
// decode_stack (only damaged data gets there).
std::uint8_t* decode_string(std::uint8_t* buffer, unsigned code);

// Expands the stream in input into output until fileLength bytes are written
// or the end code comes; bytes the stream does not reach are zero. The last
// string may run past fileLength, and what lies past it is not kept, but
// nothing is written past the end of output. Returns false when the data is
// damaged beyond expansion (a string longer than decode_stack).
bool expand(std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int fileLength);
