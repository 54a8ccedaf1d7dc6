// The LZW code stream of compressed volume records.
#include "decoders/lzw.h"

#include <algorithm>
#include <cstddef>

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

bool expand(std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int fileLength)
{
    const std::uint8_t* in = input.data();
    const std::uint8_t* const inEnd = in + input.size();
    std::uint8_t* out = output.data();
    std::uint8_t* const outLimit = out + output.size();
    std::size_t length = fileLength < 0 ? 0 : std::min(static_cast<std::size_t>(fileLength), output.size());
    std::uint8_t* const endAddr = out + length;

    setBITS(9);
    unsigned next_code = 257;
    // The first code is taken as a literal and writes nothing.
    unsigned old_code = input_code(&in, inEnd);
    int character = static_cast<int>(old_code);
    unsigned new_code = input_code(&in, inEnd);

    // The length is tested before each code, the end code after it; the code
    // already read is dropped either way.
    while (out < endAddr && new_code != 257) {
        if (new_code == 256) {
            // Start over: the code after 256 is a literal, whatever its value,
            // and the tables keep their entries.
            next_code = 258;
            setBITS(9);
            old_code = input_code(&in, inEnd);
            character = static_cast<int>(old_code);
            *out++ = static_cast<std::uint8_t>(character);
            new_code = input_code(&in, inEnd);
            continue;
        }

        std::uint8_t* string;
        if (new_code >= next_code) {
            // Not yet in the dictionary: the previous string and its own
            // first byte.
            decode_stack[0] = static_cast<std::uint8_t>(character);
            string = decode_string(decode_stack.data() + 1, old_code);
        } else {
            string = decode_string(decode_stack.data(), new_code);
        }
        if (string == nullptr)
            return false;

        // The string lies reversed in decode_stack: its first byte at top.
        character = *string;
        std::size_t top = static_cast<std::size_t>(string - decode_stack.data());
        std::size_t count = std::min(top + 1, static_cast<std::size_t>(outLimit - out));
        for (std::size_t k = 0; k < count; k++)
            out[k] = decode_stack[top - k];
        out += count;

        if (next_code > static_cast<unsigned>(MAX_CODE))
            setBITS(BITS + 1);
        // Entries past the tables lie above 2047 and are never read.
        if (next_code < LZW_TABLE_SIZE) {
            prefix_code[next_code] = old_code;
            append_character[next_code] = static_cast<std::uint8_t>(character);
        }
        next_code++;

        old_code = new_code;
        new_code = input_code(&in, inEnd);
    }
    return true;
}
