// WORDS.TOK listed as WORDS.TXT.
#include "text/vocabulary.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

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

// Reads on from pos to the byte with bit 7 set that ends a word, and past
// it; letter is that byte, or -1 when the file ends first. Returns the
// number of bytes read. A run of bytes is tested eight at a time.
long long skipToLastByte(GameFile& tok, long long& pos, int& letter)
{
    constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
    long long start = pos;
    letter = -1;
    while (true) {
        std::span<const std::uint8_t> run = bytesAt(tok, pos);
        if (run.empty())
            return pos - start;
        std::size_t k = 0;
        for (std::uint64_t word = 0; k + 8 <= run.size(); k += 8) {
            std::memcpy(&word, run.data() + k, 8);
            if (word & HIGH_BITS)
                break;
        }
        for (; k < run.size(); k++) {
            if (run[k] & 0x80) {
                letter = run[k];
                pos += static_cast<long long>(k) + 1;
                return pos - start;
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
                    long long skipped = skipToLastByte(tok, pos, letter);
                    same += skipped;
                    characters += skipped;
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
