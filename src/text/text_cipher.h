// The text cipher: a repeating XOR with the text key.
#pragma once

#include <string>

// The key, "Lorn Pethic" unless the environment variable KRO_TEXT_KEY is set
// and not empty; then its bytes are the key, whatever their number.
extern std::string TEXT_KEY;

// Reads the key setting; called once when the program starts.
void loadTextKey();

// Ciphers length bytes of buffer in place, key position 0 at the first byte.
// The same call deciphers.
void decryptText(char* buffer, long length);
