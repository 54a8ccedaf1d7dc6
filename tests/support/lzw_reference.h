// The LZW expander as the format defines it, for differential checks.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/lzw.h"

namespace gw {

// The expander as the format defines it, step by step, with tables of its
// own: the oracle for damaged streams, where the copy from earlier output
// must give exactly what unwinding the tables gives.
struct ReferenceLzw {
    std::vector<std::uint32_t> prefix = std::vector<std::uint32_t>(LZW_TABLE_SIZE, 0);
    std::vector<std::uint8_t> append = std::vector<std::uint8_t>(LZW_TABLE_SIZE, 0);
    int count = 0;
    std::uint32_t buffer = 0;
    int bits = 9;
    std::size_t at = 0;

    unsigned code(const std::vector<std::uint8_t>& in)
    {
        while (count <= 24) {
            buffer |= static_cast<std::uint32_t>(at < in.size() ? in[at] : 0) << count;
            at++;
            count += 8;
        }
        unsigned c = (buffer & 0x7FFF) % (1u << bits);
        buffer >>= bits;
        count -= bits;
        return c;
    }

    // Fills out; false on a string longer than the decode stack. Bytes the
    // stream does not reach, up to fileLength, are zero.
    bool expand(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, std::size_t fileLength)
    {
        count = 0;
        buffer = 0;
        at = 0;
        bits = 9;
        std::size_t o = 0;
        unsigned next = 257;
        unsigned oldCode = code(in);
        unsigned character = oldCode;
        unsigned newCode = code(in);
        std::vector<std::uint8_t> stack;
        while (o < fileLength && newCode != 257) {
            if (newCode == 256) {
                next = 258;
                bits = 9;
                oldCode = code(in);
                character = oldCode;
                out[o++] = static_cast<std::uint8_t>(character);
                newCode = code(in);
                continue;
            }
            stack.clear();
            unsigned c = newCode;
            if (newCode >= next) {
                stack.push_back(static_cast<std::uint8_t>(character));
                c = oldCode;
            }
            while (c > 255) {
                stack.push_back(append[c]);
                c = prefix[c];
                if (stack.size() > DECODE_STACK_SIZE)
                    return false;
            }
            stack.push_back(static_cast<std::uint8_t>(c));
            if (stack.size() > DECODE_STACK_SIZE)
                return false;
            character = stack.back();
            for (auto it = stack.rbegin(); it != stack.rend() && o < out.size(); ++it)
                out[o++] = *it;
            if (next > static_cast<unsigned>((1 << bits) - 2) && bits < 11)
                bits++;
            if (next < LZW_TABLE_SIZE) {
                prefix[next] = oldCode;
                append[next] = static_cast<std::uint8_t>(character);
            }
            next++;
            oldCode = newCode;
            newCode = code(in);
        }
        for (; o < fileLength; o++)
            out[o] = 0;
        return true;
    }
};

}  // namespace gw
