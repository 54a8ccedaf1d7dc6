// The message section of a logic, and version-2 logics: its text enciphered
// with the text key.
#include "logic/logic_messages.h"

#include <algorithm>

#include "common/bytes.h"
#include "text/text_cipher.h"

// Finds the message section by arithmetic on the header, then reads or converts the text in it.
// readMessageSection gives the layout to both users: convertLogicMessages ciphers the text range
// in the caller's own buffer, while readMessages works on a copy and picks the plain or the
// deciphered reading for it. start and text look messages up in that copy, so a span from text is
// good only while the Messages object keeps its bytes unchanged.
MessageSection readMessageSection(std::span<const std::uint8_t> logic)
{
    MessageSection layout;
    const long long size = static_cast<long long>(logic.size());
    if (size < 2)
        return layout;
    layout.section = le16(logic, 0) + 2;
    if (layout.section < size)
        layout.count = logic[static_cast<std::size_t>(layout.section)];
    // With L = 10 and N = 2, the section is at 12, the pointers at 15 and 17, and the text begins
    // at 19.
    layout.textStart = layout.section + 3 + 2LL * layout.count;
    layout.headerWhole = layout.section + 3 <= size;
    if (layout.headerWhole)
        layout.textEnd = layout.section + 3 + le16(logic, static_cast<std::size_t>(layout.section) + 1);
    return layout;
}

void convertLogicMessages(std::uint8_t* logBuf, int logLen)
{
    if (logLen < 2)
        return;
    const std::span<std::uint8_t> logic(logBuf, static_cast<std::size_t>(logLen));
    const MessageSection layout = readMessageSection(logic);
    if (!layout.headerWhole)
        return;
    // textEnd comes from the file, so it may lie past the buffer or before textStart; the first is
    // clamped here and the second leaves nothing to cipher.
    const long long end = std::min<long long>(layout.textEnd, logLen);
    if (end > layout.textStart)
        decryptText(reinterpret_cast<char*>(logBuf + layout.textStart), static_cast<long>(end - layout.textStart));
}

long long Messages::start(int k) const
{
    if (k < 1 || k > count)
        return -1;
    const long long at = layout.section + 3 + 2LL * (k - 1);
    if (at + 2 > static_cast<long long>(bytes.size()))
        return -1;
    const unsigned pointer = le16(bytes, static_cast<std::size_t>(at));
    // Zero has to be tested before the base is added. With the section at 12, a pointer of 6 gives
    // 12 + 1 + 6 = 19.
    return pointer == 0 ? -1 : layout.section + 1 + pointer;
}

bool Messages::text(int k, std::span<const std::uint8_t>& text, bool& unterminated) const
{
    const long long first = start(k);
    if (first < 0 || first >= static_cast<long long>(bytes.size()))
        return false;
    auto begin = bytes.begin() + first;
    auto end = std::find(begin, bytes.end(), 0);
    unterminated = end == bytes.end();
    text = {&*begin, static_cast<std::size_t>(end - begin)};
    return true;
}

Messages readMessages(std::span<const std::uint8_t> logic, bool cut, std::string_view key)
{
    Messages messages;
    messages.bytes.assign(logic.begin(), logic.end());
    messages.layout = readMessageSection(logic);
    const long long size = static_cast<long long>(logic.size());
    if (cut || messages.layout.section >= size)
        return messages;
    messages.count = messages.layout.count;
    const long long textStart = std::min(size, messages.layout.textStart);
    if (key.empty() || textStart >= size)
        return messages;

    // The two readings of the text, plain and deciphered, judged by the
    // terminators before the messages that follow each other, then by the
    // bytes that text is made of; plain when they tie.
    std::vector<std::uint8_t> deciphered(logic.begin() + textStart, logic.end());
    cipherBytes(deciphered, key);
    std::span<const std::uint8_t> plain = logic.subspan(static_cast<std::size_t>(textStart));
    auto terminators = [&](std::span<const std::uint8_t> reading) {
        // No message follows the last one to show where it ends, so the final byte of the file
        // stands for its terminator.
        long long found = reading.back() == 0 ? 1 : 0;
        for (int k = 2; k <= messages.count; k++) {
            long long first = messages.start(k);
            // A missing message gives -1 and drops out here. The pointers lie before textStart,
            // outside the ciphered range, so start answers the same for both readings.
            if (first - 1 >= textStart && first < size && reading[static_cast<std::size_t>(first - 1 - textStart)] == 0)
                found++;
        }
        return found;
    };
    auto printable = [](std::span<const std::uint8_t> reading) {
        return std::count_if(reading.begin(), reading.end(),
            [](std::uint8_t b) { return b == 0x00 || b == 0x0A || (b >= 0x20 && b <= 0x7E); });
    };
    const long long plainTerminators = terminators(plain);
    const long long cipherTerminators = terminators(deciphered);
    const bool useDeciphered = cipherTerminators != plainTerminators ? cipherTerminators > plainTerminators
                                                                     : printable(deciphered) > printable(plain);
    if (useDeciphered) {
        // Only the text is replaced, at equal length, so the layout and the pointers still hold.
        std::copy(deciphered.begin(), deciphered.end(), messages.bytes.begin() + textStart);
        messages.enciphered = true;
    }
    return messages;
}
