// The LZW code stream of compressed volume records, written.
#include "codecs/lzw.h"

namespace {

// The width the expander reads the code at, from the number of codes read
// since the last 256 (which is the first of them): it widens to 10 bits as
// it stores entry 511 and to 11 as it stores entry 1023, one code after the
// code that makes each.
constexpr int widthAt(int codesSinceStart)
{
    return codesSinceStart < 256 ? LZW_FIRST_WIDTH : codesSinceStart < 768 ? LZW_FIRST_WIDTH + 1 : LZW_LAST_WIDTH;
}

constexpr int ENTRY_BITS = LZW_LAST_WIDTH;
constexpr std::uint32_t ENTRY_MASK = (1u << ENTRY_BITS) - 1;

// The slot where the search for a pair starts: the high bits of the pair
// times a constant, which spreads the entries of one run of codes, made
// one after another, over the table.
inline std::size_t slotOf(std::uint32_t pair) { return (pair * 0x9E3779B1u) >> (32 - 12); }
static_assert(LzwEncoder::SLOTS == 1u << 12);

}  // namespace

void lzwEncode(LzwEncoder& encoder, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& stream)
{
    // A code for each byte at most, a start-over before every 1790 codes,
    // the first and last codes: each at most 11 bits.
    const std::size_t mostCodes = data.size() + data.size() / (LZW_ENTRIES_END - LZW_FIRST_ENTRY) + 4;
    stream.resize((mostCodes * LZW_LAST_WIDTH + 7) / 8 + 1);
    LzwCodeWriter writer{stream.data()};
    int codes = 0;
    auto emit = [&](unsigned code) { writer.put(code, widthAt(codes++)); };

    std::uint32_t* const slots = encoder.slots.data();
    encoder.slots.fill(0);
    emit(LZW_START_OVER);
    unsigned nextEntry = LZW_FIRST_ENTRY;
    if (!data.empty()) {
        unsigned current = data[0];
        for (std::size_t i = 1; i < data.size(); i++) {
            // The longest string so far, and one byte more: stored or not.
            const std::uint32_t pair = current << 8 | data[i];
            std::size_t slot = slotOf(pair);
            std::uint32_t held = slots[slot];
            while (held != 0 && held >> ENTRY_BITS != pair) {
                slot = (slot + 1) & (LzwEncoder::SLOTS - 1);
                held = slots[slot];
            }
            if (held != 0) {
                current = held & ENTRY_MASK;
                continue;
            }
            emit(current);
            if (nextEntry < LZW_ENTRIES_END) {
                slots[slot] = pair << ENTRY_BITS | nextEntry++;
            } else {
                // The next entry would need a 12-bit code: start over.
                emit(LZW_START_OVER);
                codes = 1;
                encoder.slots.fill(0);
                nextEntry = LZW_FIRST_ENTRY;
            }
            current = data[i];
        }
        emit(current);
    }
    emit(LZW_END);
    writer.finish();
    stream.resize(writer.length);
}
