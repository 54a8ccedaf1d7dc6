// The message section of a logic, and version-2 logics: its text enciphered
// with the text key.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A logic starts with L (16 bits, low byte first), the length of its code.
// The message section at S = L + 2 holds the message count N, the end of the
// text E (16 bits, low byte first, counted from S + 3), N pointers of 16 bits
// counted from S + 1 (0: no message of that number), and the text, each
// message ending at a zero byte.
struct MessageSection {
    long long section = 0;     // S
    bool headerWhole = false;  // the three bytes of N and E lie inside the logic
    int count = 0;             // N; 0 when there is no byte at S
    long long textStart = 0;   // S + 3 + 2N, where the text begins
    long long textEnd = 0;     // S + 3 + E, where it ends as E says (0 when the header is not whole)
};

// The section of logic, whose bytes it reads within their bounds only.
MessageSection readMessageSection(std::span<const std::uint8_t> logic);

// Converts logBuf's logLen bytes in place: the text from S + 3 + 2N to
// S + 3 + E is ciphered as one run. A section header that does not fit
// leaves the logic as it is, and a text range that runs past the end is
// ciphered up to the end only.
void convertLogicMessages(std::uint8_t* logBuf, int logLen);

// The messages as a reader takes them: the text in the reading, plain or
// deciphered, that fits it.
struct Messages {
    std::vector<std::uint8_t> bytes;  // the file, its text as chosen
    MessageSection layout;
    int count = 0;  // N, or 0 when the code is cut and there is no section
    bool enciphered = false;

    // The first byte of message k, or -1 when there is no message k.
    long long start(int k) const;
    // Message k's text, when it exists and starts inside the file;
    // unterminated is set when the file ends before its zero byte.
    bool text(int k, std::span<const std::uint8_t>& text, bool& unterminated) const;
};

// Reads the messages; cut says that the code runs past the end of the
// file, which then holds no section. Of the two readings of the text, as it
// is and deciphered with key, the one with more zero bytes where messages
// end is taken, then the one with more bytes of plain text; as it is when
// they tie or key is empty.
Messages readMessages(std::span<const std::uint8_t> logic, bool cut, std::string_view key);
