// OBJECT to OBJECT.NEW: the whole object file through the text cipher.
#pragma once

#include <cstdint>
#include <span>

// The state the converter names the file by, from its sixth byte: not zero
// reads "decrypted", zero (or a file too short to have one) "encrypted".
const char* objectFileState(std::span<const std::uint8_t> object);

// Ciphers the whole file in place: an enciphered file comes out plain and a
// plain one enciphered.
void convertObjectFile(std::span<std::uint8_t> object);
