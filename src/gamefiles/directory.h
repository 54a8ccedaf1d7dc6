// The combined directory file <sig>DIR and the volume record header.
#pragma once

#include <array>
#include <cstdint>

struct GameFile;

// Resource types, in the order of the directory header.
enum AgiFileType : int { LOGIC = 0, PICTURE = 1, VIEW = 2, SOUND = 3 };
constexpr AgiFileType AGI_FILE_TYPES[] = {LOGIC, PICTURE, VIEW, SOUND};

// A directory entry: the volume number in the high nibble of the first byte,
// then the 20-bit position of the record, most significant bits first.
// Three 0xFF bytes mean that there is no resource with this number.
struct DirEntry {
    std::uint8_t firstByte;
    std::uint8_t secondByte;
    std::uint8_t thirdByte;
};

bool isEmptyEntry(const DirEntry& entry);
int entryVolume(const DirEntry& entry);
long entryPosition(const DirEntry& entry);

// The header opens with four little-endian 16-bit offsets, LOGIC to SOUND,
// each the start of that type's run of 3-byte entries. A byte read at or
// past the end of the directory file counts as 0xFF.
std::uint16_t readStartOffset(GameFile& dirFile, AgiFileType agiFileType);

// The entry of resource fileNum: three bytes at start offset + 3 x fileNum.
DirEntry readEntry(GameFile& dirFile, AgiFileType agiFileType, int fileNum);

// The header's 8 bytes from the four start offsets, LOGIC to SOUND.
constexpr int DIRECTORY_HEADER_SIZE = 8;
void encodeDirectoryHeader(const std::array<std::uint16_t, 4>& starts, std::uint8_t* raw);

// The length in bytes of a type's directory, in 16-bit arithmetic: up to the
// next type's start offset, or for SOUND up to the end of the file.
std::uint16_t directoryLength(GameFile& dirFile, AgiFileType agiFileType);

// The 7-byte header of a volume record, little-endian fields.
struct resHeaderType {
    std::uint16_t sig;
    std::uint8_t compType;     // bit 7: the compressed picture form
    std::uint16_t decompSize;  // length once expanded
    std::uint16_t fLen;        // stored bytes after the header
};

constexpr std::uint16_t RECORD_SIG = 0x3412;  // the bytes 0x12 0x34
constexpr int RECORD_HEADER_SIZE = 7;

// The header's fields from its 7 bytes.
resHeaderType decodeRecordHeader(const std::uint8_t* raw);

// The 7 bytes of a record header from its fields.
void encodeRecordHeader(const resHeaderType& header, std::uint8_t* raw);

// The entry of a record at position (below 2^20) in volume (0 to 15).
DirEntry makeEntry(int volume, long position);
constexpr DirEntry NO_ENTRY = {0xFF, 0xFF, 0xFF};

// Version 2: a directory file for each type, only its 3-byte entries (as
// many as its length divided by 3), and volumes VOL.0, VOL.1, ... whose
// records have a 5-byte header: 0x12 0x34, the volume number, the length
// (little-endian); the bytes follow as they are, never compressed.
constexpr const char* V2_DIRECTORY_NAMES[] = {"LOGDIR", "PICDIR", "VIEWDIR", "SNDDIR"};
constexpr int V2_RECORD_HEADER_SIZE = 5;

// The entry of resource fileNum in a version-2 directory file: the three
// bytes at 3 x fileNum, 0xFF past the end as in version 3.
DirEntry readV2Entry(GameFile& dirFile, int fileNum);

// The header's fields from its 5 bytes, as a record stored as it stands:
// compType 0, both lengths the one length.
resHeaderType decodeV2RecordHeader(const std::uint8_t* raw);
// The 5 bytes of a version-2 record header.
void encodeV2RecordHeader(int volume, std::uint16_t length, std::uint8_t* raw);

// A record's position must fit the entry's 20 bits, its volume 4.
constexpr long VOLUME_SIZE_LIMIT = 1L << 20;
constexpr int MOST_VOLUMES = 16;
