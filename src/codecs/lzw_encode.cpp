// The LZW code stream of compressed volume records, written.
#include "codecs/lzw.h"

namespace {

// Codes packed least significant bit first.
struct CodeWriter {
    std::vector<std::uint8_t>& out;
    std::uint64_t bits = 0;
    int count = 0;

    void put(unsigned code, int width)
    {
        bits |= static_cast<std::uint64_t>(code) << count;
        count += width;
        while (count >= 8) {
            out.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    void finish()
    {
        if (count > 0)
            out.push_back(static_cast<std::uint8_t>(bits));
        count = 0;
        bits = 0;
    }
};

// The width the expander reads the code at, from the number of codes read
// since the last 256 (which is the first of them): it widens to 10 bits as
// it stores entry 511 and to 11 as it stores entry 1023, one code after the
// code that makes each.
constexpr int widthAt(int codesSinceStart)
{
    return codesSinceStart < 256 ? LZW_FIRST_WIDTH : codesSinceStart < 768 ? LZW_FIRST_WIDTH + 1 : LZW_LAST_WIDTH;
}

void forget(LzwEncoder& encoder)
{
    for (std::uint32_t pair : encoder.used)
        encoder.dictionary[pair] = 0;
    encoder.used.clear();
}

}  // namespace

void lzwEncode(LzwEncoder& encoder, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& stream)
{
    stream.clear();
    stream.reserve(data.size() + data.size() / 2 + 8);
    CodeWriter writer{stream};
    int codes = 0;
    auto emit = [&](unsigned code) { writer.put(code, widthAt(codes++)); };

    forget(encoder);
    std::uint16_t* const dictionary = encoder.dictionary.data();
    emit(LZW_START_OVER);
    unsigned nextEntry = LZW_FIRST_ENTRY;
    if (!data.empty()) {
        unsigned current = data[0];
        for (std::size_t i = 1; i < data.size(); i++) {
            const std::uint32_t pair = current * 256 + data[i];
            if (dictionary[pair] != 0) {
                current = dictionary[pair];
                continue;
            }
            emit(current);
            if (nextEntry < LZW_ENTRIES_END) {
                dictionary[pair] = static_cast<std::uint16_t>(nextEntry++);
                encoder.used.push_back(pair);
            } else {
                // The next entry would need a 12-bit code: start over.
                emit(LZW_START_OVER);
                codes = 1;
                forget(encoder);
                nextEntry = LZW_FIRST_ENTRY;
            }
            current = data[i];
        }
        emit(current);
    }
    emit(LZW_END);
    writer.finish();
    forget(encoder);
}
