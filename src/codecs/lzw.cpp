// The LZW code stream of compressed volume records.
#include "codecs/lzw.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "common/bytes.h"

namespace {

// The code width, which belongs to one expansion like the bit reader.
struct Width {
    int BITS = 0;
    int MAX_VALUE = 0;
    int MAX_CODE = 0;
};

// Sets the code width; returns 1 when the width (LZW_REFUSED_WIDTH, 12) is
// refused, else 0.
int setBITS(Width& width, int value)
{
    if (value == LZW_REFUSED_WIDTH)
        return 1;
    width.BITS = value;
    width.MAX_VALUE = (1 << width.BITS) - 1;
    width.MAX_CODE = width.MAX_VALUE - 1;
    return 0;
}

// The bit reader's step, on state the caller holds: expand keeps it in
// locals, which the compiler can leave in registers.
//
// The bits are taken in stream order whatever the reader's width: here 64
// bits, filled eight bytes at a time while eight are left. The bits of a
// byte only partly taken stand where they will be put again, so putting
// them again changes nothing.
inline unsigned readCode(
    int& count, std::uint64_t& buffer, int bits, const std::uint8_t*& input, const std::uint8_t* inputEnd)
{
    const unsigned mask = (1u << bits) - 1;
    if (count < bits) {
        if (inputEnd - input >= 8) {
            buffer |= le64(input) << count;
            int take = (63 - count) >> 3;
            input += take;
            count += take * 8;
        } else {
            // Near the end: byte by byte, zero bytes past it.
            while (count <= 56) {
                std::uint64_t next = 0;
                if (input < inputEnd)
                    next = *input++;
                buffer |= next << count;
                count += 8;
            }
        }
    }
    // The low 15 bits taken modulo 2 to the power of the width.
    unsigned code = static_cast<unsigned>(buffer & 0x7FFF) & mask;
    buffer >>= bits;
    count -= bits;
    return code;
}

// Unwinds the string of code from buffer up, last byte first, and returns
// the position of its first byte; nullptr when the string does not fit in
// the decode stack (only damaged data gets there).
std::uint8_t* decode_string(std::uint8_t* buffer, const std::uint32_t* prefix_code,
    const std::uint8_t* append_character, std::array<std::uint8_t, DECODE_STACK_SIZE>& decode_stack, unsigned code)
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

// Where the string of each entry stored since the last start-over was
// written. An entry's string is its prefix's string followed by the first
// byte of the string written after it, so it stands in the output already
// and can be copied from there instead of unwound through the tables. That
// holds for entries whose whole chain was stored since the last start-over
// (every entry of a well-formed stream); the others, and entries left from
// before, are unwound through decode_string as the format defines them, and
// what they give is never copied from again.
//
// Such a chain runs through entries of rising numbers below 2048, so its
// string is at most 1792 bytes long and always fits the decode stack.
constexpr unsigned READABLE_CODES = 2048;  // codes are at most 11 bits
// One word, so that storing one per code is one store: where its string
// starts in this expansion's output (bits 0 to 31), its length (32 to 47: at
// most 1792, see above; 1 for the literals), and its stamp (48 to 63: the
// expansion and start-over it was stored in). An entry with a higher stamp
// is a higher word.
using WrittenEntry = std::uint64_t;
constexpr WrittenEntry writtenEntry(std::uint64_t offset, std::uint64_t length, std::uint64_t stamp)
{
    return offset | length << 32 | stamp << 48;
}
constexpr std::uint32_t offsetOf(WrittenEntry entry) { return static_cast<std::uint32_t>(entry); }
constexpr std::size_t lengthOf(WrittenEntry entry) { return static_cast<std::uint16_t>(entry >> 32); }
constexpr std::uint16_t stampOf(WrittenEntry entry) { return static_cast<std::uint16_t>(entry >> 48); }
// Stamps rise; the literals hold the highest, so that one comparison with
// the current stamp tells whether an entry can be copied.
constexpr std::uint16_t LITERAL_STAMP = 0xFFFF;
// The literals' strings, with room behind the last for a 16-byte copy.
constexpr std::size_t COPY_BLOCK = 16;
constexpr std::size_t LITERALS_ROOM = LZW_LITERALS_ROOM;
static_assert(LITERALS_ROOM == LZW_LITERALS + COPY_BLOCK);
const std::array<std::uint8_t, LITERALS_ROOM> literals = [] {
    std::array<std::uint8_t, LITERALS_ROOM> bytes{};
    for (unsigned i = 0; i < LZW_LITERALS; i++)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}();
// Where the literals' entries say their strings are: nowhere yet.
constexpr std::uint32_t NO_LITERALS = 0;

}  // namespace

// The dictionary as the format defines it, with where each entry's string
// was written beside it.
struct LzwTables::State {
    std::array<std::uint32_t, LZW_TABLE_SIZE> prefix_code{};
    std::array<std::uint8_t, LZW_TABLE_SIZE> append_character{};
    std::array<std::uint8_t, DECODE_STACK_SIZE> decode_stack{};
    std::array<WrittenEntry, READABLE_CODES> written{};
    std::uint16_t expansion_stamp = 0;
    // Where in the output the literals' entries place their strings (a copy
    // of literals, at the output's far end), so that the common step copies
    // every string from the output.
    std::uint32_t literals_at = NO_LITERALS;
};

LzwTables::LzwTables()
    : state(std::make_unique<State>())
{
}
LzwTables::~LzwTables() = default;

namespace {

void placeLiterals(LzwTables::State& tables, std::uint32_t at)
{
    for (unsigned i = 0; i < LZW_LITERALS; i++)
        tables.written[i] = writtenEntry(at + i, 1, LITERAL_STAMP);
    tables.literals_at = at;
}

// A new stamp marks every entry recorded so far as one to unwind.
std::uint16_t newStamp(LzwTables::State& tables)
{
    if (tables.expansion_stamp == 0 || ++tables.expansion_stamp == LITERAL_STAMP) {
        tables.written.fill(0);
        placeLiterals(tables, tables.literals_at);
        tables.expansion_stamp = 1;
    }
    return tables.expansion_stamp;
}

// Copies 16 bytes as two words, both read before either is written, and
// returns the first word.
inline std::uint64_t copyBlock(std::uint8_t* to, const std::uint8_t* from)
{
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + 8, &tail, 8);
    return head;
}

// Copies a string from earlier output. A short one goes as one block of 16
// bytes: the bytes past its end are written over by the strings that
// follow, or lie past the end of the data.
inline void copyString(std::uint8_t* to, const std::uint8_t* from, std::size_t length, std::size_t room, bool roomy)
{
    if (length <= COPY_BLOCK && (roomy || room >= COPY_BLOCK)) {
        copyBlock(to, from);
    } else {
        std::memcpy(to, from, std::min(length, room));
    }
}

// Where one expansion stands between codes.
struct Expansion {
    const std::uint8_t* in;
    const std::uint8_t* inEnd;
    std::uint8_t* const base;  // the output's first byte: entries count from it
    std::uint8_t* out;
    std::uint8_t* endAddr;
    int count;  // the bit reader
    std::uint64_t buffer;
    unsigned next_code;
    unsigned old_code;
    unsigned new_code;
    // The string written for old_code (when there is one), and its stamp
    // when the tables spell it through entries stored since the last
    // start-over (else 0).
    bool haveLast;
    std::uint32_t lastOffset;
    std::size_t lastLength;
    std::uint16_t lastStamp;
};

// The common step, for as long as it serves: a code of width BITS that names
// a literal or an entry of this start-over, in an output with room for any
// string and the literals' strings at its far end, before the entry that
// widens the codes. Returns at the first code that needs more (a start-over,
// the end, an entry not yet or not wholly stored) and leaves it in new_code
// for the full step. A function of its own, so that its few variables all
// stay in registers; the entry it stores is made ready one step ahead, as
// one word.
template <int BITS>
__attribute__((noinline)) void commonSteps(Expansion& x, LzwTables::State& tables, std::uint16_t stamp)
{
    constexpr unsigned widenAt = (1u << BITS) - 1;  // the entry stored after widening
    const std::uint8_t* in = x.in;
    std::uint8_t* const base = x.base;
    std::uint8_t* out = x.out;
    int count = x.count;
    std::uint64_t buffer = x.buffer;
    unsigned next_code = x.next_code;
    unsigned old_code = x.old_code;
    unsigned new_code = x.new_code;
    WrittenEntry stored = writtenEntry(x.lastOffset, x.lastLength + 1, x.lastStamp);
    const WrittenEntry current = writtenEntry(0, 0, stamp);
    bool stepped = false;

    while (out < x.endAddr && next_code < widenAt) {
        const WrittenEntry entry = tables.written[new_code];
        if (new_code >= next_code || entry < current)
            break;
        const std::uint8_t* from = base + offsetOf(entry);
        const std::size_t length = lengthOf(entry);
        copyBlock(out, from);
        // Longer strings block by block: the string lies wholly before out,
        // and what a block takes past its end lands where the strings that
        // follow will be written.
        if (length > COPY_BLOCK) [[unlikely]] {
            for (std::size_t at = COPY_BLOCK; at < length; at += COPY_BLOCK)
                copyBlock(out + at, from + at);
        }

        tables.prefix_code[next_code] = old_code;
        tables.append_character[next_code] = from[0];
        tables.written[next_code] = stored;
        next_code++;
        stored = writtenEntry(static_cast<std::uint64_t>(out - base), length + 1, stamp);
        out += length;
        old_code = new_code;
        new_code = readCode(count, buffer, BITS, in, x.inEnd);
        stepped = true;
    }

    if (stepped) {
        x.lastOffset = offsetOf(stored);
        x.lastLength = lengthOf(stored) - 1;
        x.lastStamp = stamp;
        x.haveLast = true;
    }
    x.in = in;
    x.out = out;
    x.count = count;
    x.buffer = buffer;
    x.next_code = next_code;
    x.old_code = old_code;
    x.new_code = new_code;
}

}  // namespace

bool expand(LzwTables& lzwTables, std::span<const std::uint8_t> input, std::span<std::uint8_t> output, int fileLength)
{
    LzwTables::State& tables = *lzwTables.state;
    std::uint8_t* const outStart = output.data();
    std::uint8_t* const outLimit = outStart + output.size();
    std::size_t length = fileLength < 0 ? 0 : std::min(static_cast<std::size_t>(fileLength), output.size());
    // Room past the expanded length for the longest string and a block copy,
    // and past that for the literals' strings: then no write needs clipping
    // (the usual case, for outputBuf), and the common step serves.
    const bool roomy =
        output.size() - length >= DECODE_STACK_SIZE + 1 + COPY_BLOCK + LITERALS_ROOM && output.size() <= UINT32_MAX;

    std::uint16_t stamp = newStamp(tables);
    if (roomy) {
        const auto at = static_cast<std::uint32_t>(output.size() - LITERALS_ROOM);
        std::memcpy(outStart + at, literals.data(), LITERALS_ROOM);
        if (tables.literals_at != at)
            placeLiterals(tables, at);
    }
    std::uint32_t* const prefix = tables.prefix_code.data();
    std::uint8_t* const append = tables.append_character.data();
    std::array<WrittenEntry, READABLE_CODES>& written = tables.written;
    // The bit reader starts empty for every record.
    Expansion x = {input.data(), input.data() + input.size(), outStart, outStart, outStart + length, 0, 0, LZW_END, 0,
        0, false, 0, 0, 0};

    Width width;
    int bits = 0;
    unsigned maxCode = 0;
    // Below this the next entry needs no widening and lies inside every table.
    unsigned plainUntil = 0;
    // The width and what follows from it, which the steps keep at hand.
    auto takeWidth = [&](int value) {
        setBITS(width, value);
        bits = width.BITS;
        maxCode = static_cast<unsigned>(width.MAX_CODE);
        plainUntil = std::min(maxCode + 1, READABLE_CODES);
    };
    takeWidth(LZW_FIRST_WIDTH);
    // The first code is taken as a literal and writes nothing.
    x.old_code = readCode(x.count, x.buffer, bits, x.in, x.inEnd);
    x.new_code = readCode(x.count, x.buffer, bits, x.in, x.inEnd);

    // The length is tested before each code, the end code after it; the code
    // already read is dropped either way. The first byte of the string last
    // written is what the format calls the character; before anything is
    // written it is the first code itself.
    while (x.out < x.endAddr) {
        if (roomy) {
            if (bits == LZW_FIRST_WIDTH)
                commonSteps<LZW_FIRST_WIDTH>(x, tables, stamp);
            else if (bits == LZW_FIRST_WIDTH + 1)
                commonSteps<LZW_FIRST_WIDTH + 1>(x, tables, stamp);
            else
                commonSteps<LZW_LAST_WIDTH>(x, tables, stamp);
            if (x.out >= x.endAddr)
                break;
        }

        // The full step, for every code.
        std::uint8_t* const string = x.out;
        const unsigned new_code = x.new_code;
        const unsigned next_code = x.next_code;
        const std::size_t room = static_cast<std::size_t>(outLimit - string);
        const std::uint8_t* lastString = x.haveLast ? outStart + x.lastOffset : nullptr;
        std::size_t stringLength;
        std::uint16_t stringStamp;
        const WrittenEntry entry = written[new_code];
        if (new_code < next_code && stampOf(entry) >= stamp) {
            // A literal or an entry of this start-over, copied from where it
            // was written. 256 and 257 never hold a stamp.
            stringLength = lengthOf(entry);
            copyString(string, new_code < LZW_LITERALS ? &literals[new_code] : outStart + offsetOf(entry), stringLength,
                room, roomy);
            stringStamp = stamp;
        } else if (new_code == LZW_END) {
            break;
        } else if (new_code == LZW_START_OVER) {
            // Start over: the code after 256 is a literal, whatever its value,
            // and the tables keep their entries.
            x.next_code = LZW_FIRST_ENTRY;
            takeWidth(LZW_FIRST_WIDTH);
            stamp = newStamp(tables);
            x.old_code = readCode(x.count, x.buffer, bits, x.in, x.inEnd);
            *x.out++ = static_cast<std::uint8_t>(x.old_code);
            x.haveLast = true;
            x.lastOffset = static_cast<std::uint32_t>(string - outStart);
            x.lastLength = 1;
            x.lastStamp = x.old_code < LZW_LITERALS ? stamp : 0;
            x.new_code = readCode(x.count, x.buffer, bits, x.in, x.inEnd);
            continue;
        } else if (new_code >= next_code && x.lastStamp != 0) {
            // Not yet in the dictionary: the previous string and its own
            // first byte. Once stored below, the entry spells the same.
            stringLength = x.lastLength + 1;
            copyString(string, lastString, x.lastLength, room, roomy);
            if (roomy || room > x.lastLength)
                string[x.lastLength] = lastString[0];
            stringStamp = new_code == next_code ? stamp : 0;
        } else {
            // Unwound through the tables.
            std::uint8_t* top;
            std::array<std::uint8_t, DECODE_STACK_SIZE>& decode_stack = tables.decode_stack;
            if (new_code >= next_code) {
                decode_stack[0] = lastString != nullptr ? lastString[0] : static_cast<std::uint8_t>(x.old_code);
                top = decode_string(decode_stack.data() + 1, prefix, append, decode_stack, x.old_code);
            } else {
                top = decode_string(decode_stack.data(), prefix, append, decode_stack, new_code);
            }
            if (top == nullptr)
                return false;
            // The string lies reversed in decode_stack: its first byte at top.
            std::size_t first = static_cast<std::size_t>(top - decode_stack.data());
            stringLength = first + 1;
            std::size_t copied = std::min(stringLength, room);
            for (std::size_t k = 0; k < copied; k++)
                string[k] = decode_stack[first - k];
            stringStamp = 0;
        }
        x.out += roomy ? stringLength : std::min(stringLength, room);

        // The entry: the string of old_code and the first byte of this one,
        // which follow each other in the output.
        const WrittenEntry stored =
            writtenEntry(x.lastOffset, std::min<std::size_t>(x.lastLength + 1, 0xFFFF), x.lastStamp);
        if (next_code < plainUntil) {
            prefix[next_code] = x.old_code;
            append[next_code] = string[0];
            written[next_code] = stored;
        } else {
            if (next_code > maxCode)
                takeWidth(bits + 1);
            // Entries past the tables lie above 2047 and are never read.
            if (next_code < LZW_TABLE_SIZE) {
                prefix[next_code] = x.old_code;
                append[next_code] = string[0];
                if (next_code < READABLE_CODES)
                    written[next_code] = stored;
            }
        }
        x.next_code = next_code + 1;

        x.haveLast = true;
        x.lastOffset = static_cast<std::uint32_t>(string - outStart);
        x.lastLength = stringLength;
        x.lastStamp = stringStamp;
        x.old_code = new_code;
        x.new_code = readCode(x.count, x.buffer, bits, x.in, x.inEnd);
    }
    // A stream that ends before its length leaves zero bytes, never bytes
    // of an earlier record.
    if (x.out < x.endAddr)
        std::memset(x.out, 0, static_cast<std::size_t>(x.endAddr - x.out));
    return true;
}
