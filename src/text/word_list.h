// WORDS.TXT read back, and WORDS.TOK written from it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct Word {
    std::string text;
    std::uint16_t number = 0;
};

// The words under each heading, A to Z, in the order given.
using WordLists = std::array<std::vector<Word>, 26>;

// A line of WORDS.TXT with something to say about it.
struct WordsNote {
    long line = 0;
    std::string text;
};

// Reads a listing as kro -w writes it: lines ending in LF (a last line may
// lack it), the 26 headings "*** A" to "*** Z" in order, each followed by
// its letter's words as "NUMBER WORD" (the number in decimal, leading zeros
// allowed, 0 to 65535; one blank; the word, 1 to 49 bytes from 0x20 to
// 0x7E). Every line that breaks the form is a problem, and so is a word
// whose record would get prefix count 0 after its list's first (a
// one-letter word, a word that shares no first byte with the word before
// it), since every reader ends the list there. A word that does not begin
// with its heading's letter, or that has a capital letter (players' input
// is matched in lower case), is a warning, and stands where it is. Returns
// whether there were no problems.
bool readWordsListing(std::span<const std::uint8_t> text, WordLists& lists, std::vector<WordsNote>& problems,
    std::vector<WordsNote>& warnings);

// WORDS.TOK: the 26 big-endian list offsets (0 for a letter without
// words), then the lists in letter order from offset 52. A record is its
// prefix count (the bytes it shares with the word before in its list, at
// most its length less one, 0 for a list's first), its other characters
// each XOR 0x7F with bit 7 set on the last, and its big-endian number; a
// zero byte ends each list. False when the file would pass 65,535 bytes,
// which the offsets cannot reach.
bool writeWordsTok(const WordLists& lists, std::vector<std::uint8_t>& out);
