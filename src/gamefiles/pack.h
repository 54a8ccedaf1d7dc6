// Packing: resource files back into the records, volumes and directory
// files of a game, the inverse of extraction.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codecs/lzw.h"

// One resource's record. The form is chosen so that extraction writes the
// resource back exactly, and an interpreter reads the record as a game's
// own: a picture whose every 0xF0 and 0xF2 argument fits a nibble in the
// compressed picture form; a logic whose message text is enciphered as it
// stands; anything else LZW-compressed. Version-2 records hold the bytes
// as they stand, a plain logic's text enciphered.
struct PackRecord {
    int type = 0;  // LOGIC, PICTURE, VIEW or SOUND
    int number = 0;
    std::uint8_t form = 0;  // compType without the volume: 0x80 for the picture form, else 0
    std::uint16_t decompSize = 0;
    std::vector<std::uint8_t> stored;
    int volume = 0;
    long position = 0;
    bool textCiphered = false;  // version 2: a plain logic's messages enciphered here with the text key
};

// The longest resource a record holds, and a record's stored bytes.
constexpr std::size_t LARGEST_RESOURCE = 65535;

// Whether a logic's message text is plain: every message but the first
// whose first byte and the byte before it lie in the text has a zero byte
// before it, and the text ends in one (the byte before the end that the
// section gives, or the file's last byte). A logic without messages or
// without text counts as plain. Enciphered terminators are never zero.
bool logicTextIsPlain(std::span<const std::uint8_t> logic);

// A version-3 record of the resource (at most LARGEST_RESOURCE bytes). A
// resource whose LZW stream is too long for a record is stored as it
// stands; false with why when it is a plain logic, which cannot be.
bool makeRecord(
    LzwEncoder& encoder, int type, std::span<const std::uint8_t> resource, PackRecord& record, std::string& why);
// A version-2 record: the bytes as they stand, a plain logic's message
// text enciphered with the text key as kro -l2 writes it.
void makeV2Record(int type, std::span<const std::uint8_t> resource, PackRecord& record);

// Places the records one after another, in the order given, into volumes
// of at most 1 MiB (a record starts a new volume when its last byte would
// lie at or past 1,048,576) and writes the volumes, with 7-byte headers or,
// for version 2, 5-byte ones. Volume 0 is always there. Returns how many
// records were placed: fewer than all when the game needs more than 16
// volumes.
std::size_t placeRecords(std::vector<PackRecord>& records, bool v2, std::vector<std::vector<std::uint8_t>>& volumes);

// The 3-byte entries of one type, from number 0 up to its highest, FF FF FF
// for a number without a resource.
std::vector<std::uint8_t> typeDirectory(const std::vector<PackRecord>& records, int type);
// <sig>DIR: the four start offsets, then the four types' entries.
std::vector<std::uint8_t> combinedDirectory(const std::vector<PackRecord>& records);
