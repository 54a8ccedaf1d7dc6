/*
 * Writes and reads back the small pieces of text that listings are made of. The functions come
 * largely in pairs whose formats must change together: headLine with readHead, appendBytesLines
 * with readBytesWords, and appendEscaped with readQuoted. Readers that return string views point
 * into the caller's text, which must outlive them, while the append functions add to a string the
 * caller passes in. Bad input is reported by the return value, with a reason where the function
 * takes one. Nothing is kept between calls except constant tables.
 */
#include "listing/listing_text.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace listing {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string hexByte(unsigned b)
{
    char text[8];
    // The mask keeps the result at two digits, so 0x1FF gives "0xFF".
    std::snprintf(text, sizeof text, "0x%02X", b & 0xFF);
    return text;
}

// readHead ends the name at the first ": ", so a name that contained one would not read back
// whole.
std::string headLine(std::string_view name, std::string_view summary)
{
    std::string line = "// ";
    line.append(name);
    line += ": ";
    line.append(summary);
    line += '\n';
    return line;
}

std::optional<Head> readHead(std::string_view listing)
{
    std::string_view line = listing.substr(0, listing.find('\n'));
    const std::size_t first = line.find_first_not_of(" \t\r");
    // The blank after the slashes is part of the test, so a line starting "//NAME" is no head
    // line.
    if (first == std::string_view::npos || line.substr(first, 3) != "// ")
        return std::nullopt;
    line.remove_prefix(first + 3);
    const std::size_t colon = line.find(": ");
    if (colon == 0 || colon == std::string_view::npos)
        return std::nullopt;
    std::string_view summary = line.substr(colon + 2);
    if (!summary.empty() && summary.back() == '\r')
        summary.remove_suffix(1);
    return Head{line.substr(0, colon), summary};
}

bool headNamesA(std::string_view listing, std::string_view type)
{
    const std::optional<Head> head = readHead(listing);
    // The length test comes first: it ensures that the index of the "." is in range and that at
    // least one character follows it. "PICTURE." has 8 characters against 7 + 1 and is refused.
    if (!head || head->name.size() <= type.size() + 1 || head->name.substr(0, type.size()) != type ||
        head->name[type.size()] != '.')
        return false;
    return head->name.substr(type.size() + 1).find_first_not_of("0123456789") == std::string_view::npos;
}

std::string problemLine(std::string_view file, const Problem& problem)
{
    std::string line(file);
    line += ':';
    line += std::to_string(problem.line);
    line += ": ";
    line += problem.reason;
    return line;
}

std::string_view withoutComment(std::string_view line) { return line.substr(0, line.find("//")); }

std::vector<std::string_view> wordsOf(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        // std::isspace is undefined for negative values, which a plain char above 0x7F can have,
        // hence the cast.
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at])))
            at++;
        std::size_t end = at;
        while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])))
            end++;
        // Blanks at the end of the line leave end equal to at, and no empty word is added.
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

bool smallNumber(std::string_view text, int& value)
{
    // Four digits keep value at 9999 or less, so it cannot overflow. Leading zeros count too:
    // "00012" is refused.
    if (text.empty() || text.size() > 4)
        return false;
    value = 0;
    for (char c : text) {
        if (!isDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

std::size_t appendBytesLines(std::string& text, std::span<const std::uint8_t> bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::size_t lines = 0;
    // 20 bytes give a line of 16 and a line of 4; an empty span adds nothing and returns 0.
    for (std::size_t at = 0; at < bytes.size(); at += 16, lines++) {
        text += "bytes";
        for (std::size_t i = at; i < bytes.size() && i < at + 16; i++) {
            text += ' ';
            text += digits[bytes[i] >> 4];
            text += digits[bytes[i] & 0x0F];
        }
        text += '\n';
    }
    return lines;
}

bool readBytesWords(std::span<const std::string_view> words, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    for (std::string_view word : words) {
        // Exactly two digits are wanted, so "A" and "0A3" both fail. Bytes of the words before the
        // bad one stay appended.
        if (word.size() != 2 || hexValue(word[0]) < 0 || hexValue(word[1]) < 0) {
            reason = "expected a byte in hexadecimal, 00 to FF, not \"" + std::string(word) + "\"";
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(hexValue(word[0]) * 16 + hexValue(word[1])));
    }
    return true;
}

void appendEscaped(std::string& text, std::span<const std::uint8_t> bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    text.reserve(text.size() + bytes.size());
    for (std::uint8_t b : bytes) {
        if (b == '"' || b == '\\') {
            text += '\\';
            text += static_cast<char>(b);
        } else if (b == 0x0A) {
            // Tested before the control bytes, or a line feed would come out as \x0A.
            text += "\\n";
        } else if (b < 0x20 || b >= 0x7F) {
            // A zero byte is written as \x00, which readQuoted refuses, so a text holding one does
            // not read back.
            text += "\\x";
            text += digits[b >> 4];
            text += digits[b & 0x0F];
        } else {
            text += static_cast<char>(b);
        }
    }
}

namespace {

// The bytes that end a run of plain text inside quotes.
const std::array<bool, 256> STOPS_TEXT = [] {
    std::array<bool, 256> stops{};
    for (char c : {'"', '\\', '\n', '\r', '\0'})
        stops[static_cast<unsigned char>(c)] = true;
    return stops;
}();

}  // namespace

namespace {

// The game's characters (the PC's code page 437) for the letters of
// U+00A0 to U+00FF that it has, 0 for none.
constexpr std::array<std::uint8_t, 96> GAME_LETTERS = {
    0xFF, 0xAD, 0x9B, 0x9C, 0x00, 0x9D, 0x00, 0x00, 0x00, 0x00, 0xA6, 0xAE, 0xAA, 0x00, 0x00, 0x00,  // U+00A0
    0xF8, 0xF1, 0xFD, 0x00, 0x00, 0xE6, 0x00, 0xFA, 0x00, 0x00, 0xA7, 0xAF, 0xAC, 0xAB, 0x00, 0xA8,  // U+00B0
    0x00, 0x00, 0x00, 0x00, 0x8E, 0x8F, 0x92, 0x80, 0x00, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // U+00C0
    0x00, 0xA5, 0x00, 0x00, 0x00, 0x00, 0x99, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9A, 0x00, 0x00, 0xE1,  // U+00D0
    0x85, 0xA0, 0x83, 0x00, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,  // U+00E0
    0x00, 0xA4, 0x95, 0xA2, 0x93, 0x00, 0x94, 0xF6, 0x00, 0x97, 0xA3, 0x96, 0x81, 0x00, 0x00, 0x98,  // U+00F0
};

// The warning for a byte above 0x7E typed at in[at].
std::string typedWarning(std::string_view in, std::size_t at)
{
    const auto first = static_cast<unsigned char>(in[at]);
    const auto second = at + 1 < in.size() ? static_cast<unsigned char>(in[at + 1]) : 0;
    std::string warning = "a byte above 0x7E typed in a quoted text goes into the game as it stands: write the game's "
                          "characters as escapes, \\xHH";
    // A letter of U+00A0 to U+00FF in UTF-8: C2 or C3 and one more byte.
    if ((first == 0xC2 || first == 0xC3) && second >= 0x80 && second <= 0xBF) {
        // Joins the low five bits of the first byte with the low six of the second. For C3 A9 that
        // is 0xC0 | 0x29 = 0xE9, entry 0x49 of the table, which holds 0x82, so the warning names
        // \x82.
        const unsigned letter = (first & 0x1F) << 6 | (second & 0x3F);
        // C2 80 to C2 9F decode to 0x80 to 0x9F, below the table's first letter, and must not
        // index it.
        const std::uint8_t game = letter >= 0xA0 ? GAME_LETTERS[letter - 0xA0] : 0;
        if (game != 0) {
            warning += " (\"" + std::string(in.substr(at, 2)) + "\" is " + "\\x";
            warning += "0123456789ABCDEF"[game >> 4];
            warning += "0123456789ABCDEF"[game & 0x0F];
            warning += ")";
        }
    }
    return warning;
}

}  // namespace

// Alternates between copying a run of plain bytes and handling the one byte that stopped it. The
// caller must make sure that in[at] is the opening quote, as it is skipped unchecked. On failure
// at is unchanged, but text may already have gained bytes.
bool readQuoted(std::string_view in, std::size_t& at, std::string& text, std::string& reason, std::string* typed)
{
    std::size_t pos = at + 1;
    while (true) {
        // The plain bytes up to the next one that needs a look, at once.
        const std::size_t run = pos;
        while (pos < in.size() && !STOPS_TEXT[static_cast<unsigned char>(in[pos])])
            pos++;
        // Only the first such byte is reported, as a filled typed ends the looking. Bytes given as
        // \xHH are never part of a run, so they raise no warning.
        if (typed != nullptr && typed->empty())
            for (std::size_t i = run; i < pos; i++)
                if (static_cast<unsigned char>(in[i]) > 0x7E) {
                    *typed = typedWarning(in, i);
                    break;
                }
        text.append(in.data() + run, pos - run);
        if (pos >= in.size() || in[pos] == '\n' || in[pos] == '\r') {
            reason = "the line ends inside a quoted text";
            return false;
        }
        const char c = in[pos++];
        if (c == '"')
            break;
        if (c == '\0') {
            reason = "a quoted text cannot hold \\x00";
            return false;
        }
        // A backslash as the last byte of the input is treated as if a line feed followed, and
        // gets the same reason as an unfinished line.
        const char e = pos < in.size() ? in[pos] : '\n';
        // Taking the escaped quote here keeps the loop from seeing it as the closing one.
        if (e == '"' || e == '\\') {
            text += e;
            pos++;
        } else if (e == 'n') {
            text += '\n';
            // Both digits must lie inside the input. Otherwise, as in \x8 before the closing
            // quote, it falls through to the unknown escape.
            pos++;
        } else if (e == 'x' && pos + 2 < in.size() && hexValue(in[pos + 1]) >= 0 && hexValue(in[pos + 2]) >= 0) {
            const int value = hexValue(in[pos + 1]) * 16 + hexValue(in[pos + 2]);
            if (value == 0) {
                reason = "a quoted text cannot hold \\x00";
                return false;
            }
            text += static_cast<char>(value);
            pos += 3;
        } else if (e == '\n' || e == '\r') {
            reason = "the line ends inside a quoted text";
            return false;
        } else {
            reason = "unknown escape \\" + std::string(1, e) + " in a quoted text";
            return false;
        }
    }
    at = pos;
    return true;
}

}  // namespace listing
