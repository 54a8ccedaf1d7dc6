// Fuzz target: any bytes as a resource file of the type the first byte
// names, or (type 4 and up) as a WORDS.TXT. A resource either packs into a
// record that extraction gives back byte for byte, or is refused with a
// reason; a word list either reads back, is written and lists again as
// exactly the same text, or is refused with the line and the reason.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "codecs/lzw.h"
#include "codecs/picture.h"
#include "common/game_file.h"
#include "gamefiles/directory.h"
#include "gamefiles/pack.h"
#include "text/vocabulary.h"
#include "text/word_list.h"

namespace {

void checkResource(int type, std::span<const std::uint8_t> resource)
{
    static LzwEncoder encoder;
    static LzwTables tables;
    PackRecord record;
    std::string why;
    if (!makeRecord(encoder, type, resource, record, why)) {
        if (why.empty())
            std::abort();
        return;
    }
    if (record.decompSize != resource.size() || record.stored.size() > LARGEST_RESOURCE)
        std::abort();
    // Back as extraction reads each form.
    std::vector<std::uint8_t> back(resource.size() + record.stored.size() * 2 + LZW_LITERALS_ROOM + 4096);
    std::size_t length = 0;
    if (record.form == 0x80) {
        length = expandPicture(record.stored, back);
    } else if (record.stored.size() == record.decompSize) {
        if (type != LOGIC || logicTextIsPlain(resource))
            std::abort();  // only an enciphered logic goes in as it stands
        std::copy(record.stored.begin(), record.stored.end(), back.begin());
        length = record.stored.size();
    } else {
        if (!expand(tables, record.stored, back, static_cast<int>(resource.size())))
            std::abort();
        length = resource.size();
    }
    if (length != resource.size() || !std::equal(resource.begin(), resource.end(), back.begin()))
        std::abort();
}

void checkWords(std::span<const std::uint8_t> text)
{
    WordLists lists;
    std::vector<WordsNote> problems;
    std::vector<WordsNote> warnings;
    if (!readWordsListing(text, lists, problems, warnings)) {
        for (const WordsNote& problem : problems)
            if (problem.line < 1 || problem.text.empty())
                std::abort();
        return;
    }
    std::vector<std::uint8_t> tok;
    if (!writeWordsTok(lists, tok))
        return;
    // A list lists again as it was read when every word stands under its
    // own letter and no record would need a zero prefix count after the
    // first, which ends a list.
    std::string expected;
    bool listable = warnings.empty();
    for (std::size_t letter = 0; letter < lists.size(); letter++) {
        expected += std::string("*** ") + static_cast<char>('A' + letter) + "\n";
        for (std::size_t i = 0; i < lists[letter].size(); i++) {
            const Word& word = lists[letter][i];
            listable = listable && (i == 0 || (word.text.size() > 1 && word.text[0] == lists[letter][i - 1].text[0]));
            std::string number = std::to_string(word.number);
            number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
            expected += number + " " + word.text + "\n";
        }
    }
    GameFile file;
    openGameMemory(file, tok.data(), tok.size());
    std::string listed;
    listWords(file, listed);
    if (listable && listed != expected)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int type = data[0] % 5;
    const std::span<const std::uint8_t> rest(data + 1, std::min(size - 1, LARGEST_RESOURCE));
    if (type < 4)
        checkResource(type, rest);
    else
        checkWords(rest);
    return 0;
}
