// A reader of game files written from the formats alone, for checking what
// kro-pack writes: version-3 directory files and 7-byte records, version-2
// directory files and 5-byte records.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game_writer.h"

namespace kt {

struct StoredRecord {
    int volume = 0;
    long position = 0;
    std::uint8_t compType = 0;  // version 3 only
    std::uint16_t decompSize = 0;
    gw::Bytes stored;  // the bytes after the header
};

// Per type (LOGIC, PICTURE, VIEW, SOUND) the records its entries point at,
// none for FF FF FF. Fails the test on anything that does not read whole.
using GameRecords = std::array<std::vector<std::optional<StoredRecord>>, 4>;
GameRecords readV3Records(const gw::Files& game, const std::string& sig);
GameRecords readV2Records(const gw::Files& game);

}  // namespace kt
