// The combined directory file <sig>DIR and the volume record header.
#include "gamefiles/directory.h"

#include "common/bytes.h"
#include "common/game_file.h"

namespace {

// A negative result from byteAt becomes 0xFF, so an entry wholly past the end reads as three 0xFF
// bytes, which isEmptyEntry takes for no resource.
std::uint8_t dirByte(GameFile& dirFile, long long pos)
{
    int b = byteAt(dirFile, pos);
    return b < 0 ? 0xFF : static_cast<std::uint8_t>(b);
}

}  // namespace

bool isEmptyEntry(const DirEntry& entry)
{
    return entry.firstByte == 0xFF && entry.secondByte == 0xFF && entry.thirdByte == 0xFF;
}

int entryVolume(const DirEntry& entry) { return entry.firstByte >> 4; }

long entryPosition(const DirEntry& entry)
{
    // The low nibble supplies bits 16 to 19: bytes 0x21 0x02 0x03 give 65536 + 512 + 3 = 66051, in
    // volume 2.
    return (entry.firstByte & 0x0F) * 65536L + entry.secondByte * 256L + entry.thirdByte;
}

std::uint16_t readStartOffset(GameFile& dirFile, AgiFileType agiFileType)
{
    std::uint8_t dirOffsetLo = dirByte(dirFile, 2LL * agiFileType);
    std::uint8_t dirOffsetHi = dirByte(dirFile, 2LL * agiFileType + 1);
    return static_cast<std::uint16_t>(dirOffsetHi * 256 + dirOffsetLo);
}

DirEntry readEntry(GameFile& dirFile, AgiFileType agiFileType, int fileNum)
{
    // In 64 bits: any int resource number gives a position past the end at worst.
    long long pos = readStartOffset(dirFile, agiFileType) + 3LL * fileNum;
    return {dirByte(dirFile, pos), dirByte(dirFile, pos + 1), dirByte(dirFile, pos + 2)};
}

DirEntry readV2Entry(GameFile& dirFile, int fileNum)
{
    const long long pos = 3LL * fileNum;
    return {dirByte(dirFile, pos), dirByte(dirFile, pos + 1), dirByte(dirFile, pos + 2)};
}

std::uint16_t directoryLength(GameFile& dirFile, AgiFileType agiFileType)
{
    std::uint16_t dirStart = readStartOffset(dirFile, agiFileType);
    // SOUND has no following offset: the two bytes after its own already belong to the entries.
    std::uint16_t dirEnd = agiFileType < SOUND ? readStartOffset(dirFile, static_cast<AgiFileType>(agiFileType + 1))
                                               : static_cast<std::uint16_t>(getLength(dirFile));
    // The cast wraps modulo 65536, so a next offset below this one gives a large length: 0x0100 -
    // 0x0200 becomes 0xFF00.
    return static_cast<std::uint16_t>(dirEnd - dirStart);
}

resHeaderType decodeRecordHeader(const std::uint8_t* raw)
{
    return {static_cast<std::uint16_t>(le16(raw)), raw[2], static_cast<std::uint16_t>(le16(raw + 3)),
        static_cast<std::uint16_t>(le16(raw + 5))};
}

void encodeRecordHeader(const resHeaderType& header, std::uint8_t* raw)
{
    putLe16(raw, header.sig);
    raw[2] = header.compType;
    putLe16(raw + 3, header.decompSize);
    putLe16(raw + 5, header.fLen);
}

resHeaderType decodeV2RecordHeader(const std::uint8_t* raw)
{
    const auto length = static_cast<std::uint16_t>(le16(raw + 3));
    // The volume number in raw[2] is dropped, because compType must keep bit 7 clear; with equal
    // lengths, writeRecord then copies the bytes unexpanded.
    return {static_cast<std::uint16_t>(le16(raw)), 0, length, length};
}

void encodeV2RecordHeader(int volume, std::uint16_t length, std::uint8_t* raw)
{
    putLe16(raw, RECORD_SIG);
    raw[2] = static_cast<std::uint8_t>(volume);
    putLe16(raw + 3, length);
}

void encodeDirectoryHeader(const std::array<std::uint16_t, 4>& starts, std::uint8_t* raw)
{
    // The enum values double as header slots, so LOGIC to SOUND land at bytes 0, 2, 4 and 6.
    for (AgiFileType type : AGI_FILE_TYPES)
        putLe16(raw + 2 * type, starts[static_cast<std::size_t>(type)]);
}

DirEntry makeEntry(int volume, long position)
{
    // Volume 2 and position 66051 give 0x21 0x02 0x03. Volume 15 at position 0xFFFFF would equal
    // NO_ENTRY, but placeRecords never gets there, as a record's header must also fit below the
    // limit.
    return {static_cast<std::uint8_t>(volume << 4 | (position >> 16 & 0x0F)), static_cast<std::uint8_t>(position >> 8),
        static_cast<std::uint8_t>(position)};
}
