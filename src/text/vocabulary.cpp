// WORDS.TOK listed as WORDS.TXT.
#include "text/vocabulary.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "common/bytes.h"
#include "common/game_file.h"

namespace {

constexpr std::size_t W_NAME_SIZE = 50;
constexpr std::size_t FLUSH_SIZE = 1 << 16;

// A byte missing at the end of the file counts as 0.
int byteOrZero(GameFile& tok, long long pos)
{
    int b = byteAt(tok, pos);
    return b < 0 ? 0 : b;
}

// The last run of bytes skipToLastByte went over: from from up to end,
// where the byte that ends a word (letter) was, or the end of the file
// (letter -1). Any skip that starts within it ends where it ended, so the
// letters' lists, which all start in the first 64 KiB and may all run into
// one word as long as the file, are read through once, not once each.
struct Skipped {
    long long from = -1;
    long long end = -1;  // the byte after the last one read
    int letter = -1;
};

// Reads on from pos to the byte with bit 7 set that ends a word, and past
// it; letter is that byte, or -1 when the file ends first. Returns the
// number of bytes read. A run of bytes is tested eight at a time.
long long skipToLastByte(GameFile& tok, long long& pos, int& letter, Skipped& last)
{
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
    long long start = pos;
    if (last.from >= 0 && last.from <= pos && (pos < last.end || (last.letter < 0 && pos == last.end))) {
        pos = last.end;
        letter = last.letter;
        return pos - start;
    }
    letter = -1;
    auto found = [&](int byte) {
        letter = byte;
        last = {start, pos, letter};
        return pos - start;
    };
    while (true) {
        std::span<const std::uint8_t> run = bytesAt(tok, pos);
        if (run.empty())
            return found(-1);
        std::size_t k = 0;
        for (; k + 8 <= run.size(); k += 8)
            if (le64(run.data() + k) & HIGH_BITS)
                break;
        for (; k < run.size(); k++) {
            if (run[k] & 0x80) {
                pos += static_cast<long long>(k) + 1;
                return found(run[k]);
            }
        }
        pos += static_cast<long long>(run.size());
    }
}

}  // namespace

void listWords(GameFile& tok, std::string& text, const std::function<void(std::string&)>& flush)
{
    std::array<int, 26> index{};
    for (int i = 0; i < 26; i++)
        index[i] = byteOrZero(tok, 2LL * i) * 256 + byteOrZero(tok, 2LL * i + 1);

    // The word is built in place and never cleared: a prefix count keeps the
    // characters of the word before, even one of another letter's list.
    std::array<char, W_NAME_SIZE> w_name{};
    std::array<char, 96> line{};
    Skipped skipped;

    for (int i = 0; i < 26; i++) {
        int length = std::snprintf(line.data(), line.size(), "*** %c\n", 'A' + i);
        text.append(line.data(), static_cast<std::size_t>(length));
        if (index[i] == 0)
            continue;

        long long pos = index[i];
        // The first prefix count of a list is used without a test, 0 included.
        // Lengths are counted in 64 bits: a word may run on for the whole
        // file, however large.
        int first = byteAt(tok, pos++);
        if (first < 0)
            continue;
        long long same = first;
        while (true) {
            int letter = 0;
            long long characters = 0;
            while (true) {
                // A word longer than w_name holds is cut to its first 49
                // characters; past them only the word's last byte counts.
                if (same >= static_cast<long long>(W_NAME_SIZE) - 1) {
                    long long count = skipToLastByte(tok, pos, letter, skipped);
                    same += count;
                    characters += count;
                    break;
                }
                letter = byteAt(tok, pos++);
                if (letter < 0)
                    break;
                w_name[static_cast<std::size_t>(same)] = static_cast<char>((letter ^ 0x7F) & 0x7F);
                same++;
                characters++;
                if (letter & 0x80)
                    break;
            }
            if (characters == 0)
                break;  // the file ends where a word should begin
            w_name[same < static_cast<long long>(W_NAME_SIZE) - 1 ? static_cast<std::size_t>(same) : W_NAME_SIZE - 1] =
                '\0';

            int w_nr = byteOrZero(tok, pos) * 256 + byteOrZero(tok, pos + 1);
            pos += 2;
            length = std::snprintf(line.data(), line.size(), "%03d %s\n", w_nr, w_name.data());
            text.append(line.data(), static_cast<std::size_t>(length));
            if (flush && text.size() >= FLUSH_SIZE)
                flush(text);

            if (letter < 0)
                break;  // the file ended inside the word
            int next = byteAt(tok, pos++);
            if (next <= 0)
                break;  // a zero prefix count, or the end of the file
            same = next;
        }
    }
    if (flush)
        flush(text);
}
