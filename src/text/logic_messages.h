// Version-2 logics: the message text enciphered with the text key.
#pragma once

#include <cstdint>

// A logic starts with L (16 bits, low byte first); its message section at
// L + 2 holds the message count N and the end of the text E (16 bits, low
// byte first, counted from L + 5). The text runs from L + 5 + 2N to L + 5 + E
// and is ciphered as one run. Converts logBuf's logLen bytes in place: a
// section header that does not fit leaves the logic as it is, and a text
// range that runs past the end is ciphered up to the end only.
void convertLogicMessages(std::uint8_t* logBuf, int logLen);
