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

// Empties the dictionary: only the pairs that were stored.
void clearStored(LzwEncoder& encoder)
{
    for (std::size_t i = 0; i < encoder.storedCount; i++)
        encoder.child[encoder.stored[i]] = 0;
    encoder.storedCount = 0;
}

}  // namespace

void lzwEncode(LzwEncoder& encoder, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& stream)
{
    // First the codes, then their bits: the step that finds the codes then
    // takes no branch but the rare start-over, and the widths are counted
    // apart. A code for each byte at most, and a start-over before every
    // 1790 codes, the first and last codes.
    const std::size_t mostCodes = data.size() + data.size() / (LZW_ENTRIES_END - LZW_FIRST_ENTRY) + 4;
    if (encoder.codes.size() < mostCodes)
        encoder.codes.resize(mostCodes);
    std::uint16_t* const codes = encoder.codes.data();
    std::uint16_t* const child = encoder.child.data();
    clearStored(encoder);
    std::size_t count = 0;
    codes[count++] = LZW_START_OVER;
    unsigned nextEntry = LZW_FIRST_ENTRY;
    if (!data.empty()) {
        unsigned current = data[0];
        std::uint32_t* const stored = encoder.stored.data();
        std::size_t storedCount = 0;
        for (std::size_t i = 1; i < data.size(); i++) {
            // The longest string so far, and one byte more: stored or not.
            // Not stored: the string's code goes out, the pair becomes the
            // next entry, and the byte starts the next string.
            const std::uint32_t pair = current << 8 | data[i];
            const unsigned found = child[pair];
            const unsigned missed = found == 0 ? 1 : 0;
            codes[count] = static_cast<std::uint16_t>(current);
            count += missed;
            child[pair] = static_cast<std::uint16_t>(missed != 0 ? nextEntry : found);
            stored[storedCount] = pair;
            storedCount += missed;
            nextEntry += missed;
            current = missed != 0 ? data[i] : found;
            if (nextEntry > LZW_ENTRIES_END) {
                // The entry just made would need a 12-bit code: start over
                // instead.
                encoder.storedCount = storedCount;
                clearStored(encoder);
                storedCount = 0;
                codes[count++] = LZW_START_OVER;
                nextEntry = LZW_FIRST_ENTRY;
            }
        }
        encoder.storedCount = storedCount;
        codes[count++] = static_cast<std::uint16_t>(current);
    }
    codes[count++] = LZW_END;

    stream.resize((count * LZW_LAST_WIDTH + 7) / 8 + 1);
    LzwCodeWriter writer{stream.data()};
    int sinceStart = 0;
    for (std::size_t i = 0; i < count; i++) {
        // A 256 goes at the width read before it, and the codes after it
        // count from 1. A 256 is always a start-over: data codes are
        // literals below it or entries above 257.
        writer.put(codes[i], widthAt(sinceStart++));
        if (codes[i] == LZW_START_OVER)
            sinceStart = 1;
    }
    writer.finish();
    stream.resize(writer.length);
}
