// The vocabulary lister on WORDS.TOK bytes held in memory.
#include <gtest/gtest.h>

#include "common/game_file.h"
#include <fstream>

#include "game_writer.h"
#include "kro_runner.h"
#include "text/vocabulary.h"

namespace {

using gw::Bytes;

std::string listing(const Bytes& tok)
{
    GameFile file;
    openGameMemory(file, tok.data(), tok.size());
    std::string text;
    listWords(file, text);
    return text;
}

// The 26 headings with lines under some letters.
std::string headings(const std::map<char, std::string>& under)
{
    std::string out;
    for (char c = 'A'; c <= 'Z'; c++) {
        out += std::string("*** ") + c + "\n";
        if (auto it = under.find(c); it != under.end())
            out += it->second;
    }
    return out;
}

// A table whose letters (by index) point at offset.
Bytes table(std::initializer_list<std::pair<int, int>> offsets)
{
    Bytes out(52, 0);
    for (auto [letter, offset] : offsets) {
        out[2 * letter] = static_cast<std::uint8_t>(offset >> 8);
        out[2 * letter + 1] = static_cast<std::uint8_t>(offset);
    }
    return out;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Vocabulary, WorkedExample)
{
    Bytes tok = table({{3, 52}}) + gw::hex("00 1B 10 98 00 12  02 10 8D 01 05  00");
    ASSERT_EQ(tok.size(), 64u);
    EXPECT_EQ(listing(tok), headings({{'D', "018 dog\n261 door\n"}}));
}

TEST(Vocabulary, ListCases)
{
    struct Case {
        const char* name;
        Bytes tok;
        std::map<char, std::string> under;
    };
    const Case cases[] = {
        {"no lists: the headings alone", table({}), {}},
        {"a file shorter than the table", gw::hex("00 00 00"), {}},
        {"an empty file", {}, {}},
        {"the first prefix count is used even when 0, and 0x9B is d too",
            table({{0, 52}}) + gw::hex("00 1E 9B 00 07 00"), {{'A', "007 ad\n"}}},
        {"a zero prefix count ends the list though records follow",
            table({{0, 52}}) + gw::hex("00 9E 04 D2 00 00 9D 00 01"), {{'A', "1234 a\n"}}},
        {"a prefix count keeps the last word of the list before",
            table({{0, 52}, {1, 58}}) + gw::hex("00 1E 9B 00 01 00  01 8D 00 02 00"),
            {{'A', "001 ad\n"}, {'B', "002 ar\n"}}},
        {"two letters with the same offset", table({{0, 52}, {2, 52}}) + gw::hex("00 9E 00 2A 00"),
            {{'A', "042 a\n"}, {'C', "042 a\n"}}},
        {"the last list runs to the end of the file", table({{25, 52}}) + gw::hex("00 85 00 01 01 86 01 05"),
            {{'Z', "001 z\n261 zy\n"}}},
        {"an offset past the end gives the heading alone", table({{4, 900}}), {}},
        {"the end of the file inside a word", table({{1, 52}}) + gw::hex("00 1D 1E"), {{'B', "000 ba\n"}}},
        {"the end of the file inside the word number", table({{1, 52}}) + gw::hex("00 9D 01"), {{'B', "256 b\n"}}},
        {"the end of the file where a word should begin", table({{1, 52}}) + gw::hex("00"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listing(c.tok), headings(c.under)) << c.name;
}

TEST(Vocabulary, LongWordsAreCutToFortyNineCharacters)
{
    Bytes word(59, static_cast<std::uint8_t>('q' ^ 0x7F));
    word.back() |= 0x80;
    Bytes tok = table({{16, 52}}) + Bytes{0} + word + gw::hex("00 09") + gw::hex("50 1C 80 00 0A 00");
    // The second word keeps 80 characters, more than fit: it stays cut at 49.
    std::string q49(49, 'q');
    EXPECT_EQ(listing(tok), headings({{'Q', "009 " + q49 + "\n010 " + q49 + "\n"}}));
}

TEST(Vocabulary, AgreesWithTheWriter)
{
    std::vector<std::pair<std::string, std::uint16_t>> words = {
        {"anyword", 1}, {"look", 20}, {"lookup", 21}, {"open", 7}, {"opening", 8}, {"zebra", 300}, {"door", 1234}};
    EXPECT_EQ(listing(gw::makeWordsTok(words)), gw::wordsListing(words));
}

}  // namespace

TEST(Vocabulary, AWordLongerThanAnyIntEndToEnd)
{
    // A WORDS.TOK of 2 GiB and more whose one word runs for all of it: a
    // sparse file, so it costs no disk. The word's length no longer fits an
    // int, and is cut to 49 characters like any long word.
    kt::TempDir dir;
    Bytes head = table({{0, 52}});
    head.push_back(0);  // the prefix count of the first word
    const long long wordLength = (1LL << 31) + 100;
    {
        std::ofstream out(dir.path / "WORDS.TOK", std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        out.seekp(static_cast<std::streamoff>(head.size() + wordLength - 1));
        // The last character of the word: 'z' with bit 7 set, then its number and the end of the list.
        const char tail[] = {static_cast<char>(('z' ^ 0x7F) | 0x80), 0x01, 0x02, 0x00};
        out.write(tail, sizeof tail);
    }
    kt::RunResult result = kt::runKro(dir.path, {"-w"});
    EXPECT_EQ(result.out, kt::BANNER + "\nConverting WORDS.TOK to WORDS.TXT... Done.");
    EXPECT_EQ(result.status, 0);
    // Zero bytes are the character 0x7F.
    std::ifstream in(dir.path / "WORDS.TXT", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
        headings({{'A', "258 " + std::string(49, '\x7F') + "\n"}}));
}

TEST(Vocabulary, EveryLetterIntoOneLongWord)
{
    // All 26 lists start one byte apart and run into one word of 1,000
    // bytes: each letter lists it cut to 49 characters, and the word's end
    // found for the first letter serves the others.
    Bytes tok(52, 0);
    for (int i = 0; i < 26; i++) {
        tok[2 * i] = 0;
        tok[2 * i + 1] = static_cast<std::uint8_t>(52 + i);
    }
    tok.resize(52 + 1000, 0);
    tok.insert(tok.end(), {static_cast<std::uint8_t>(('z' ^ 0x7F) | 0x80), 0x01, 0x02, 0x00});
    std::map<char, std::string> under;
    for (char c = 'A'; c <= 'Z'; c++)
        under[c] = "258 " + std::string(49, '\x7F') + "\n";
    EXPECT_EQ(listing(tok), headings(under));
}

TEST(Vocabulary, ALongWordIsReadThroughOnce)
{
    // A sparse WORDS.TOK of 256 MiB whose 26 lists all run into one word
    // as long as the file: the lister reads the file through once, not once
    // per letter (the fault shim counts the bytes read).
    kt::TempDir dir;
    Bytes head(52, 0);
    for (int i = 0; i < 26; i++)
        head[2 * i + 1] = static_cast<std::uint8_t>(52 + i);
    const long long size = 256LL << 20;
    {
        std::ofstream out(dir.path / "WORDS.TOK", std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        out.seekp(static_cast<std::streamoff>(size - 1));
        out.put(0);
    }
    const std::string counted = (dir.path / "read-bytes").string();
    kt::RunResult result = kt::runKro(dir.path, {"-w"}, {.env = {"KRO_TEST_READ_BYTES=" + counted}, .faultShim = true});
    EXPECT_EQ(result.out, kt::BANNER + "\nConverting WORDS.TOK to WORDS.TXT... Done.");
    std::ifstream in(counted);
    unsigned long long bytesRead = 0;
    ASSERT_TRUE(in >> bytesRead);
    EXPECT_GE(bytesRead, static_cast<unsigned long long>(size));
    EXPECT_LT(bytesRead, static_cast<unsigned long long>(size) * 3 / 2);
}
