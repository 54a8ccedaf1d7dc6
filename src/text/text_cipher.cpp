// The text cipher: a repeating XOR with the text key.
#include "text/text_cipher.h"

#include <cstdlib>

namespace {
const char* const DEFAULT_TEXT_KEY = "Lorn Pethic";
}

std::string TEXT_KEY = DEFAULT_TEXT_KEY;

void loadTextKey()
{
    const char* setting = std::getenv("KRO_TEXT_KEY");
    TEXT_KEY = setting != nullptr && setting[0] != '\0' ? setting : DEFAULT_TEXT_KEY;
}

void decryptText(char* buffer, long length)
{
    const std::size_t keyLength = TEXT_KEY.size();
    std::size_t cnt = 0;
    for (long i = 0; i < length; i++) {
        buffer[i] = static_cast<char>(buffer[i] ^ TEXT_KEY[cnt]);
        if (++cnt == keyLength)
            cnt = 0;
    }
}
