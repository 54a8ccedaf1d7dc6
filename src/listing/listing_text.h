// What every listing shares, whatever it lists: its head line, the lines
// that report its problems, its words, numbers and comments, and quoted
// texts with their escapes. The listings and assemblers of each format
// build on these.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace listing {

bool isLetter(char c);  // a to z, A to Z and _
bool isDigit(char c);
int hexValue(char c);             // 0 to 15, or -1 for no hexadecimal digit
std::string hexByte(unsigned b);  // "0x1F"

// A listing's first line: "// NAME: SUMMARY" and a line feed, such as
// "// PICTURE.3: 57 commands, 1,234 bytes".
std::string headLine(std::string_view name, std::string_view summary);

struct Head {
    std::string_view name;     // PICTURE.3
    std::string_view summary;  // what follows ": ", to the end of the line
};

// The head line of a listing, blanks before it allowed; none when its first
// line is not one.
std::optional<Head> readHead(std::string_view listing);

// Whether the head line names a file TYPE.N (N digits): the kind of a
// listing, whatever the file it is in is called.
bool headNamesA(std::string_view listing, std::string_view type);

// A problem of a listing, and the line that reports it: "FILE:LINE: reason".
struct Problem {
    int line = 0;  // counted from 1
    std::string reason;
};
std::string problemLine(std::string_view file, const Problem& problem);

// visit(line, number) for each line of text, numbered from 1, without its
// line feed and a carriage return before it.
template <typename Visit> void forEachLine(std::string_view text, Visit visit)
{
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        start = end + 1;
        visit(line, ++number);
    }
}

// A line without its comment, from "//" to its end.
std::string_view withoutComment(std::string_view line);

// The words of a line, split at blanks.
std::vector<std::string_view> wordsOf(std::string_view line);

// A decimal number of at most four digits; false for anything else.
bool smallNumber(std::string_view text, int& value);

// Bytes a listing cannot say otherwise, as they stand: lines of "bytes"
// and up to 16 bytes in hexadecimal ("bytes 0A F3 00"), appended to text;
// the number of lines.
std::size_t appendBytesLines(std::string& text, std::span<const std::uint8_t> bytes);

// The bytes of such a line's words after "bytes", appended to bytes; or
// false, with the reason, at the first word that is no byte.
bool readBytesWords(std::span<const std::string_view> words, std::vector<std::uint8_t>& bytes, std::string& reason);

// Bytes as a listing writes them between quotes: the quote and the
// backslash escaped, a line feed as \n, every other byte outside 0x20 to
// 0x7E as \xHH. Appended to text.
void appendEscaped(std::string& text, std::span<const std::uint8_t> bytes);

// The quoted text whose opening quote is in[at], read back: its bytes
// appended to text and at moved past the closing quote; or false, with the
// reason (the line ends inside it, an unknown escape, \x00). typed, when
// given, is set to a warning when a byte above 0x7E stands in the quotes as
// typed (an editor's UTF-8 of an accented letter, which the game shows as
// two other glyphs), naming the escape of the game's own letter where it
// has one.
bool readQuoted(
    std::string_view in, std::size_t& at, std::string& text, std::string& reason, std::string* typed = nullptr);

}  // namespace listing
