// Fuzz target: any WORDS.TOK bytes. The listing is the 26 headings in order,
// each followed by word lines "%03d word" whose word has at most the 49
// characters the word buffer holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/game_file.h"
#include "text/vocabulary.h"

namespace {

// Words may hold any byte but zero, line feeds included, so the listing is
// checked as a language: can it be read as headings and word lines at all?
bool wellFormed(const std::string& text)
{
    const std::size_t n = text.size();
    // seen[k][pos]: pos reached with k headings read.
    std::vector<std::vector<bool>> seen(27, std::vector<bool>(n + 1, false));
    std::vector<std::pair<int, std::size_t>> todo = {{0, 0}};
    seen[0][0] = true;
    auto reach = [&](int k, std::size_t pos) {
        if (!seen[k][pos]) {
            seen[k][pos] = true;
            todo.push_back({k, pos});
        }
    };
    while (!todo.empty()) {
        auto [k, pos] = todo.back();
        todo.pop_back();
        if (k < 26 && text.compare(pos, 6, std::string("*** ") + static_cast<char>('A' + k) + "\n") == 0)
            reach(k + 1, pos + 6);
        if (k == 0)
            continue;
        std::size_t digits = 0;
        while (pos + digits < n && digits < 6 && text[pos + digits] >= '0' && text[pos + digits] <= '9')
            digits++;
        if (digits < 3 || digits > 5 || pos + digits >= n || text[pos + digits] != ' ')
            continue;
        std::size_t word = pos + digits + 1;
        for (std::size_t length = 0; length <= 49 && word + length < n; length++) {
            char c = text[word + length];
            if (c == '\0')
                break;
            if (c == '\n')
                reach(k, word + length + 1);
        }
    }
    return seen[26][n];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    GameFile tok;
    openGameMemory(tok, data, size);
    std::string text;
    listWords(tok, text);
    if (!wellFormed(text))
        std::abort();
    return 0;
}
