// Text from a game or a folder name written into HTML and JSON.
#include "common/markup.h"

#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence that starts text at at: 1 to 4, or
// 0 when the byte there starts none (a stray continuation byte, a sequence
// cut short, an overlong form, a surrogate, or a code point past U+10FFFF).
std::size_t sequenceAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint8_t lowest = 0x80;   // the bounds of the second byte, which rule out
    std::uint8_t highest = 0xBF;  // overlong forms, surrogates and too high a point
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            lowest = 0xA0;
        if (lead == 0xED)
            highest = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            lowest = 0x90;
        if (lead == 0xF4)
            highest = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length || byte(1) < lowest || byte(1) > highest)
        return 0;
    for (std::size_t i = 2; i < length; i++)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// The value's last digits in hexadecimal, capitals, digits of them.
void appendHex(std::string& out, unsigned value, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += "0123456789ABCDEF"[value >> shift & 0xF];
}

}  // namespace

void appendHtml(std::string& out, std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceAt(text, at);
        if (length == 0) {
            out += "\\x";
            appendHex(out, static_cast<std::uint8_t>(text[at]), 2);
            at++;
            continue;
        }
        switch (text[at]) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.append(text.substr(at, length));
        }
        at += length;
    }
}

void appendJson(std::string& out, std::string_view text)
{
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceAt(text, at);
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (length == 0) {
            out += "\\\\x";
            appendHex(out, byte, 2);
            at++;
            continue;
        }
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += text[at];
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\u";
            appendHex(out, byte, 4);
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    out += '"';
}
