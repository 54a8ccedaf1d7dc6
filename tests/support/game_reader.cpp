// A reader of game files written from the formats alone.
#include "game_reader.h"

#include <gtest/gtest.h>

namespace kt {

namespace {

// Low byte first: 0x34 0x12 gives 0x1234. An index past the end makes at() throw
// std::out_of_range.
unsigned le16(const gw::Bytes& bytes, std::size_t at) { return bytes.at(at) | bytes.at(at + 1) << 8; }

// Entries of three bytes: volume in the high nibble, a 20-bit position.
std::vector<std::optional<StoredRecord>> readEntries(const gw::Files& game, const gw::Bytes& dir, std::size_t from,
    std::size_t to, const std::string& volumeName, bool v2)
{
    std::vector<std::optional<StoredRecord>> records;
    EXPECT_EQ((to - from) % 3, 0u);
    for (std::size_t at = from; at + 3 <= to; at += 3) {
        // Three 0xFF bytes mark an absent record. An empty optional takes its place, so that an
        // index into the result stays the entry's number.
        if (dir[at] == 0xFF && dir[at + 1] == 0xFF && dir[at + 2] == 0xFF) {
            records.emplace_back();
            continue;
        }
        StoredRecord record;
        // The bytes 0x21 0x02 0x03 give volume 2, position 0x10203.
        record.volume = dir[at] >> 4;
        record.position = (dir[at] & 0x0F) << 16 | dir[at + 1] << 8 | dir[at + 2];
        const auto volume = game.find(volumeName + std::to_string(record.volume));
        EXPECT_NE(volume, game.end()) << "volume " << record.volume;
        // EXPECT_ macros note a failure and go on, so the condition is tested again before the
        // iterator is used. The caller gets the entries read up to here.
        if (volume == game.end())
            return records;
        const gw::Bytes& bytes = volume->second;
        const std::size_t p = static_cast<std::size_t>(record.position);
        std::size_t length = 0;
        // Both headers start with 0x12 0x34 and a volume byte. Version 2 then has one length;
        // version 3 has the unpacked size, then the stored length.
        std::size_t header = v2 ? 5 : 7;
        EXPECT_LE(p + header, bytes.size());
        if (p + header > bytes.size())
            return records;
        EXPECT_EQ(bytes[p], 0x12);
        EXPECT_EQ(bytes[p + 1], 0x34);
        if (v2) {
            EXPECT_EQ(bytes[p + 2], record.volume);
            length = le16(bytes, p + 3);
        } else {
            record.compType = bytes[p + 2];
            // The top bit is no part of the volume number; compType keeps it.
            EXPECT_EQ(record.compType & 0x7F, record.volume);
            record.decompSize = static_cast<std::uint16_t>(le16(bytes, p + 3));
            length = le16(bytes, p + 5);
        }
        EXPECT_LE(p + header + length, bytes.size());
        if (p + header + length > bytes.size())
            return records;
        record.stored.assign(bytes.begin() + static_cast<std::ptrdiff_t>(p + header),
            bytes.begin() + static_cast<std::ptrdiff_t>(p + header + length));
        if (v2)
            record.decompSize = static_cast<std::uint16_t>(length);
        records.push_back(record);
    }
    return records;
}

}  // namespace

GameRecords readV3Records(const gw::Files& game, const std::string& sig)
{
    GameRecords records;
    const auto dir = game.find(sig + "DIR");
    EXPECT_NE(dir, game.end());
    if (dir == game.end() || dir->second.size() < 8)
        return records;
    const gw::Bytes& bytes = dir->second;
    for (std::size_t type = 0; type < 4; type++) {
        // Four 16-bit offsets open the directory, and a section ends where the next begins: 8 and
        // 14 give the first type two entries. The last runs to the file's end.
        const std::size_t from = le16(bytes, 2 * type);
        const std::size_t to = type < 3 ? le16(bytes, 2 * type + 2) : bytes.size();
        EXPECT_LE(from, to);
        // readEntries indexes the directory unchecked, so the end is held to its size. With from
        // beyond the end, its loop never runs.
        records[type] = readEntries(game, bytes, from, std::min(to, bytes.size()), sig + "VOL.", false);
    }
    return records;
}

GameRecords readV2Records(const gw::Files& game)
{
    GameRecords records;
    // A name's place here is its type's index in the result.
    const char* names[] = {"LOGDIR", "PICDIR", "VIEWDIR", "SNDDIR"};
    for (std::size_t type = 0; type < 4; type++) {
        const auto dir = game.find(names[type]);
        EXPECT_NE(dir, game.end()) << names[type];
        if (dir != game.end())
            records[type] = readEntries(game, dir->second, 0, dir->second.size(), "VOL.", true);
    }
    return records;
}

}  // namespace kt
