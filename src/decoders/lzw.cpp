// The LZW code stream of compressed volume records.
#include "decoders/lzw.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

std::uint32_t* prefix_code = nullptr;
std::uint8_t* append_character = nullptr;
std::array<std::uint8_t, DECODE_STACK_SIZE> decode_stack{};
int BITS = 0;
int MAX_VALUE = 0;
int MAX_CODE = 0;

namespace {
int input_bit_count = 0;
std::uint32_t input_bit_buffer = 0;
}  // namespace

void initLZW()
{
    closeLZW();
    // Zero-filled, so that a damaged stream that names entries it never
    // stored reads the same bytes on every run.
    prefix_code = new std::uint32_t[LZW_TABLE_SIZE]();
    append_character = new std::uint8_t[LZW_TABLE_SIZE]();
}

void resetLZW()
{
    input_bit_count = 0;
    input_bit_buffer = 0;
}

void closeLZW()
{
    delete[] prefix_code;
    delete[] append_character;
    prefix_code = nullptr;
    append_character = nullptr;
}

int setBITS(int value)
{
    if (value == 12)
        return 1;
    BITS = value;
    MAX_VALUE = (1 << BITS) - 1;
    MAX_CODE = MAX_VALUE - 1;
    return 0;
}

unsigned input_code(const std::uint8_t** input, const std::uint8_t* inputEnd)
{
    // Keep 25 to 32 bits in hand: the reader runs one or two bytes ahead of
    // the code it returns.
    while (input_bit_count <= 24) {
        std::uint32_t next = 0;
        if (*input < inputEnd) {
            next = **input;
            ++*input;
        }
        input_bit_buffer |= next << input_bit_count;
        input_bit_count += 8;
    }
    unsigned code = (input_bit_buffer & 0x7FFF) % (1u << BITS);
    input_bit_buffer >>= BITS;
    input_bit_count -= BITS;
    return code;
}

std::uint8_t* decode_string(std::uint8_t* buffer, unsigned code)
{
    std::uint8_t* const last = decode_stack.data() + DECODE_STACK_SIZE - 1;
    // Codes and stored prefixes never exceed 11 bits, so every index read
    // here lies inside the tables.
    while (code > 255) {
        if (buffer > last)
            return nullptr;
        *buffer++ = append_character[code];
        code = prefix_code[code];
    }
    if (buffer > last)
        return nullptr;
    *buffer = static_cast<std::uint8_t>(code);
    return buffer;
}

namespace {

// Where the string of each entry stored since the last start-over was
// written. An entry's string is its prefix's string followed by the first
// byte of the string written after it, so it stands in the output already
// and can be copied from there instead of unwound through the tables. That
// holds for entries whose whole chain was stored since the last start-over
// (every entry of a well-formed stream); the others, and entries left from
// before, are unwound through decode_string as the format defines them, and
// what they give is never copied from again.
constexpr unsigned READABLE_CODES = 2048;  // codes are at most 11 bits
std::array<std::uint32_t, READABLE_CODES> entry_pos{};
std::array<std::uint16_t, READABLE_CODES> entry_len{};
std::array<std::uint32_t, READABLE_CODES> entry_stamp{};
std::uint32_t expansion_stamp = 0;

// A new stamp marks every entry recorded so far as one to unwind.
void newStamp()
{
    if (++expansion_stamp == 0) {
        entry_stamp.fill(0);
        expansion_stamp = 1;
    }
}

}  // namespace

bool expand(std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int fileLength)
{
    const std::uint8_t* in = input.data();
    const std::uint8_t* const inEnd = in + input.size();
    std::uint8_t* const base = output.data();
    std::uint8_t* out = base;
    std::uint8_t* const outLimit = out + output.size();
    std::size_t length = fileLength < 0 ? 0 : std::min(static_cast<std::size_t>(fileLength), output.size());
    std::uint8_t* const endAddr = out + length;

    newStamp();
    setBITS(9);
    unsigned next_code = 257;
    // The first code is taken as a literal and writes nothing.
    unsigned old_code = input_code(&in, inEnd);
    int character = static_cast<int>(old_code);
    unsigned new_code = input_code(&in, inEnd);

    // The string written for old_code: where, how long, and whether it is
    // the string the tables give for old_code through entries stored since
    // the last start-over.
    std::size_t lastPos = 0;
    std::size_t lastLen = 0;
    bool lastValid = false;

    // The length is tested before each code, the end code after it; the code
    // already read is dropped either way.
    while (out < endAddr && new_code != 257) {
        if (new_code == 256) {
            // Start over: the code after 256 is a literal, whatever its value,
            // and the tables keep their entries.
            next_code = 258;
            setBITS(9);
            newStamp();
            old_code = input_code(&in, inEnd);
            character = static_cast<int>(old_code);
            lastPos = static_cast<std::size_t>(out - base);
            lastLen = 1;
            lastValid = old_code < 256;
            *out++ = static_cast<std::uint8_t>(character);
            new_code = input_code(&in, inEnd);
            continue;
        }

        const std::size_t room = static_cast<std::size_t>(outLimit - out);
        const std::size_t pos = static_cast<std::size_t>(out - base);
        std::size_t len;
        bool newValid;
        if (new_code >= next_code && lastValid && lastLen < DECODE_STACK_SIZE) {
            // Not yet in the dictionary: the previous string and its own
            // first byte.
            len = lastLen + 1;
            character = base[lastPos];
            std::memcpy(out, base + lastPos, std::min(lastLen, room));
            if (room > lastLen)
                out[lastLen] = static_cast<std::uint8_t>(character);
            newValid = new_code == next_code;
        } else if (new_code < 256) {
            len = 1;
            character = static_cast<int>(new_code);
            *out = static_cast<std::uint8_t>(new_code);
            newValid = true;
        } else if (new_code < next_code && entry_stamp[new_code] == expansion_stamp &&
                   entry_len[new_code] <= DECODE_STACK_SIZE) {
            len = entry_len[new_code];
            character = base[entry_pos[new_code]];
            std::memcpy(out, base + entry_pos[new_code], std::min(len, room));
            newValid = true;
        } else {
            std::uint8_t* string;
            if (new_code >= next_code) {
                decode_stack[0] = static_cast<std::uint8_t>(character);
                string = decode_string(decode_stack.data() + 1, old_code);
            } else {
                string = decode_string(decode_stack.data(), new_code);
            }
            newValid = false;
            if (string == nullptr)
                return false;
            // The string lies reversed in decode_stack: its first byte at top.
            character = *string;
            std::size_t top = static_cast<std::size_t>(string - decode_stack.data());
            len = top + 1;
            std::size_t count = std::min(len, room);
            for (std::size_t k = 0; k < count; k++)
                out[k] = decode_stack[top - k];
        }
        out += std::min(len, room);

        if (next_code > static_cast<unsigned>(MAX_CODE))
            setBITS(BITS + 1);
        // Entries past the tables lie above 2047 and are never read.
        if (next_code < LZW_TABLE_SIZE) {
            prefix_code[next_code] = old_code;
            append_character[next_code] = static_cast<std::uint8_t>(character);
        }
        if (next_code < READABLE_CODES) {
            entry_stamp[next_code] = lastValid ? expansion_stamp : 0;
            entry_pos[next_code] = static_cast<std::uint32_t>(lastPos);
            entry_len[next_code] = static_cast<std::uint16_t>(lastLen + 1);
        }
        next_code++;

        lastPos = pos;
        lastLen = len;
        lastValid = newValid;
        old_code = new_code;
        new_code = input_code(&in, inEnd);
    }
    return true;
}
