// The program-wide state shared by extraction and the decoders.
#include "gamefiles/buffers.h"

std::array<std::uint8_t, MAX_RECORD_LENGTH> sierraBuf{};
std::array<std::uint8_t, OUTPUT_BUF_SIZE> outputBuf{};
int V2CONV = 0;
