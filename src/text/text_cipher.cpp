// The text cipher: a repeating XOR with the text key.
#include "text/text_cipher.h"

#include <cstdlib>

namespace {
// XORs bytes in place with a repeating key, so a second pass with the same key restores them. The
// key is a global, the built-in text until loadTextKey finds a setting.
const char* const DEFAULT_TEXT_KEY = "Lorn Pethic";
}

std::string TEXT_KEY = DEFAULT_TEXT_KEY;

void loadTextKey()
{
    const char* setting = std::getenv("KRO_TEXT_KEY");
    TEXT_KEY = setting != nullptr && setting[0] != '\0' ? setting : DEFAULT_TEXT_KEY;
}

// Compares the text, so a setting that spells out the built-in key counts as built in too.
bool textKeyIsBuiltIn() { return TEXT_KEY == DEFAULT_TEXT_KEY; }

void cipherBytes(std::span<std::uint8_t> bytes, std::string_view key)
{
    const std::size_t keyLength = key.size();
    std::size_t cnt = 0;
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(b ^ static_cast<std::uint8_t>(key[cnt]));
        if (++cnt == keyLength)
            cnt = 0;
    }
}

void decryptText(char* buffer, long length)
{
    if (length > 0)
        cipherBytes({reinterpret_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(length)}, TEXT_KEY);
}
