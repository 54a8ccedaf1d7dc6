// WORDS.TOK listed as WORDS.TXT.
#include "text/vocabulary.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "common/dump_file.h"
#include "common/game_file.h"
#include "common/report.h"

namespace {

constexpr std::size_t W_NAME_SIZE = 50;
constexpr std::size_t FLUSH_SIZE = 1 << 16;

void flushText(std::string& text, DumpFile* ut)
{
    if (ut == nullptr)
        return;
    writeDump(*ut, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    text.clear();
}

// A byte missing at the end of the file counts as 0.
int byteOrZero(GameFile& tok, long long pos)
{
    int b = byteAt(tok, pos);
    return b < 0 ? 0 : b;
}

}  // namespace

void listWords(GameFile& tok, std::string& text, DumpFile* ut)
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
        int same = byteAt(tok, pos++);
        while (same >= 0) {
            int letter = 0;
            int characters = 0;
            do {
                letter = byteAt(tok, pos++);
                if (letter < 0)
                    break;
                // A word longer than w_name holds is cut to its first 49 characters.
                if (same < static_cast<int>(W_NAME_SIZE) - 1)
                    w_name[same] = static_cast<char>((letter ^ 0x7F) & 0x7F);
                same++;
                characters++;
            } while ((letter & 0x80) == 0);
            if (characters == 0)
                break;  // the file ends where a word should begin
            w_name[same < static_cast<int>(W_NAME_SIZE) - 1 ? same : W_NAME_SIZE - 1] = '\0';

            int w_nr = byteOrZero(tok, pos) * 256 + byteOrZero(tok, pos + 1);
            pos += 2;
            length = std::snprintf(line.data(), line.size(), "%03d %s\n", w_nr, w_name.data());
            text.append(line.data(), static_cast<std::size_t>(length));
            if (text.size() >= FLUSH_SIZE)
                flushText(text, ut);

            if (letter < 0)
                break;  // the file ended inside the word
            same = byteAt(tok, pos++);
            if (same == 0)
                break;
        }
    }
    flushText(text, ut);
}

bool extractWordsTok()
{
    GameFile in;
    if (!openGameFile(in, "WORDS.TOK")) {
        say("\nCouldn't open file: WORDS.TOK\n");
        return false;
    }
    DumpFile ut;
    if (!openDumpFile(ut, "WORDS.TXT")) {
        say("\nCouldn't create outfile!\n");
        return false;
    }
    say("\nConverting WORDS.TOK to WORDS.TXT... ");

    std::string text;
    listWords(in, text, &ut);
    closeGameFile(in);
    if (!closeDumpFile(ut)) {
        say("\nWrite error!\n");
        return false;
    }
    say("Done.");
    return true;
}
