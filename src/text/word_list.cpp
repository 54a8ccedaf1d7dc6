// WORDS.TXT read back, and WORDS.TOK written from it.
#include "text/word_list.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::size_t LONGEST_WORD = 49;
constexpr std::size_t LARGEST_TOK = 65535;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string heading(int letter) { return std::string("*** ") + static_cast<char>('A' + letter); }

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A word line, or the reason it is none.
bool readWordLine(std::string_view line, Word& word, std::string& why)
{
    std::size_t digits = 0;
    while (digits < line.size() && isDigit(line[digits]))
        digits++;
    if (digits == 0 || digits >= line.size() || line[digits] != ' ') {
        why = "expected a word line \"NUMBER WORD\"";
        return false;
    }
    long number = 0;
    for (std::size_t i = 0; i < digits && number <= 65535; i++)
        number = number * 10 + (line[i] - '0');
    if (number > 65535) {
        why = std::string(line.substr(0, digits)) + " is out of range 0-65535";
        return false;
    }
    const std::string_view text = line.substr(digits + 1);
    bool printable = !text.empty() && text.size() <= LONGEST_WORD;
    for (char c : text)
        printable = printable && c >= 0x20 && c <= 0x7E;
    if (!printable) {
        why = "a word is 1 to 49 bytes from 0x20 to 0x7E";
        return false;
    }
    word = {std::string(text), static_cast<std::uint16_t>(number)};
    return true;
}

// The bytes a word's record takes from the word before it in its list: as
// many leading bytes as the two share, but at most its length less one,
// since a record holds at least one character.
std::size_t prefixCount(const std::string& previous, const std::string& word)
{
    std::size_t same = 0;
    while (same < previous.size() && same < word.size() && previous[same] == word[same])
        same++;
    return same == word.size() ? same - 1 : same;
}

}  // namespace

bool readWordsListing(std::span<const std::uint8_t> bytes, WordLists& lists, std::vector<WordsNote>& problems,
    std::vector<WordsNote>& warnings)
{
    for (auto& list : lists)
        list.clear();
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    int next = 0;  // the heading expected next; the words go under the one before
    long number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        number++;
        auto problem = [&](std::string why) { problems.push_back({number, std::move(why)}); };
        if (!line.empty() && line.back() == '\r') {
            problem("a line ends in CR");
            continue;
        }
        if (next < 26 && line == heading(next)) {
            next++;
            continue;
        }
        if (line.size() == 5 && line.substr(0, 4) == "*** " && line[4] >= 'A' && line[4] <= 'Z') {
            // A heading out of its place: said, and read from there on, so
            // that one missing heading is one problem.
            problem(next < 26 ? "expected \"" + heading(next) + "\"" : "expected a word line \"NUMBER WORD\"");
            next = std::max(next, line[4] - 'A' + 1);
            continue;
        }
        Word word;
        std::string why;
        if (!readWordLine(line, word, why)) {
            problem(next == 0 ? "expected \"" + heading(0) + "\"" : why);
            continue;
        }
        if (next == 0) {
            problem("expected \"" + heading(0) + "\"");
            continue;
        }
        const int letter = next - 1;
        std::vector<Word>& list = lists[static_cast<std::size_t>(letter)];
        // Every reader of WORDS.TOK ends a list at a record whose prefix
        // count is 0 after the list's first: such a word would lose itself
        // and every word after it under the heading.
        if (!list.empty() && prefixCount(list.back().text, word.text) == 0) {
            problem("\"" + word.text + "\" would end the list of " + heading(letter) + " for every reader: " +
                (word.text.size() == 1 ? "a one-letter word goes first under its heading"
                                       : "it shares no first byte with \"" + list.back().text + "\" before it"));
            continue;
        }
        if (lowered(word.text[0]) != static_cast<char>('a' + letter))
            warnings.push_back({number,
                "\"" + word.text + "\" stands under " + heading(letter) + ", where the game will not look for it"});
        if (std::any_of(word.text.begin(), word.text.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            warnings.push_back({number,
                "\"" + word.text +
                    "\" has a capital letter: interpreters match what a player types in "
                    "lower case, so it never matches"});
        list.push_back(std::move(word));
    }
    if (next < 26)
        problems.push_back({number + 1, "expected \"" + heading(next) + "\""});
    return problems.empty();
}

bool writeWordsTok(const WordLists& lists, std::vector<std::uint8_t>& out)
{
    out.assign(52, 0);
    for (std::size_t letter = 0; letter < lists.size(); letter++) {
        const std::vector<Word>& list = lists[letter];
        if (list.empty())
            continue;
        if (out.size() > LARGEST_TOK)
            return false;
        out[2 * letter] = static_cast<std::uint8_t>(out.size() >> 8);
        out[2 * letter + 1] = static_cast<std::uint8_t>(out.size());
        const std::string* previous = nullptr;
        for (const Word& word : list) {
            const std::size_t same = previous != nullptr ? prefixCount(*previous, word.text) : 0;
            out.push_back(static_cast<std::uint8_t>(same));
            for (std::size_t i = same; i < word.text.size(); i++) {
                auto b = static_cast<std::uint8_t>((static_cast<std::uint8_t>(word.text[i]) ^ 0x7F) & 0x7F);
                if (i + 1 == word.text.size())
                    b |= 0x80;
                out.push_back(b);
            }
            out.push_back(static_cast<std::uint8_t>(word.number >> 8));
            out.push_back(static_cast<std::uint8_t>(word.number));
            previous = &word.text;
        }
        out.push_back(0);
    }
    return out.size() <= LARGEST_TOK;
}
