// A large, realistic game for the benchmark, from a fixed seed.
#pragma once

#include <cstdint>

#include "game_writer.h"

namespace bench {

// entries per type; LOGIC 1-8 KB LZW-compressed with message sections,
// PICTURE 2-12 KB in the compressed picture form, VIEW LZW-compressed, SOUND
// stored and LZW-compressed, over volumes of up to 1 MB, a few entries empty.
gw::Files largeGame(int entries, std::uint32_t seed = 1);

}  // namespace bench
