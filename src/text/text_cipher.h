// The text cipher: a repeating XOR with the text key.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The key, "Lorn Pethic" unless the environment variable KRO_TEXT_KEY is set
// and not empty; then its bytes are the key, whatever their number.
extern std::string TEXT_KEY;

// Reads the key setting; called once when the program starts.
void loadTextKey();

// Whether the key is kro's own, no setting given: interpreters use the key
// of their games, never this one.
bool textKeyIsBuiltIn();

// Ciphers length bytes of buffer in place with TEXT_KEY, key position 0 at
// the first byte. The same call deciphers.
void decryptText(char* buffer, long length);

// The same over bytes, with any key that is not empty.
void cipherBytes(std::span<std::uint8_t> bytes, std::string_view key);
