// The greedy LZW encoder as the format defines it, for differential checks.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "codecs/lzw.h"

namespace gw {

// Step by step, with a plain map for its dictionary: the longest string of
// the dictionary at each step, each code at the width the expander reads it
// at, 256 again before an entry that an 11-bit code cannot name, 257 at the
// end. The oracle for the product's encoder, whose tables are built for
// speed.
inline std::vector<std::uint8_t> referenceLzwEncode(const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> stream((data.size() + data.size() / 1790 + 4) * 11 / 8 + 2);
    LzwCodeWriter writer{stream.data()};
    int codes = 0;
    auto emit = [&](unsigned code) {
        const int width = codes < 256 ? 9 : codes < 768 ? 10 : 11;
        codes++;
        writer.put(code, width);
    };
    std::map<std::pair<unsigned, std::uint8_t>, unsigned> dictionary;
    unsigned next = LZW_FIRST_ENTRY;
    emit(LZW_START_OVER);
    if (!data.empty()) {
        unsigned current = data[0];
        for (std::size_t i = 1; i < data.size(); i++) {
            const auto found = dictionary.find({current, data[i]});
            if (found != dictionary.end()) {
                current = found->second;
                continue;
            }
            emit(current);
            if (next < LZW_ENTRIES_END) {
                dictionary.emplace(std::pair{current, data[i]}, next++);
            } else {
                emit(LZW_START_OVER);
                codes = 1;
                dictionary.clear();
                next = LZW_FIRST_ENTRY;
            }
            current = data[i];
        }
        emit(current);
    }
    emit(LZW_END);
    writer.finish();
    stream.resize(writer.length);
    return stream;
}

}  // namespace gw
