// Packing: resource files back into the records, volumes and directory
// files of a game, the inverse of extraction.
#include "gamefiles/pack.h"

#include <algorithm>

#include "codecs/picture.h"
#include "common/bytes.h"
#include "gamefiles/directory.h"
#include "logic/logic_messages.h"

namespace {

// Whether the compressed picture form gives the picture back whole.
bool pictureFormHolds(std::span<const std::uint8_t> picture, const std::vector<std::uint8_t>& compressed)
{
    std::vector<std::uint8_t> back(expandedPictureBound(compressed.size()));
    const std::size_t written = expandPicture(compressed, back);
    return written == picture.size() && std::equal(picture.begin(), picture.end(), back.begin());
}

}  // namespace

bool logicTextIsPlain(std::span<const std::uint8_t> logic)
{
    const MessageSection layout = readMessageSection(logic);
    const long long size = static_cast<long long>(logic.size());
    if (layout.section >= size || layout.count == 0 || layout.textStart >= size)
        return true;
    auto inText = [&](long long at) { return at >= layout.textStart && at < size; };
    for (int k = 2; k <= layout.count; k++) {
        const long long at = layout.section + 3 + 2LL * (k - 1);
        if (at + 2 > size)
            break;
        const unsigned pointer = le16(logic, static_cast<std::size_t>(at));
        const long long first = layout.section + 1 + pointer;
        if (pointer != 0 && inText(first) && inText(first - 1) && logic[static_cast<std::size_t>(first - 1)] != 0)
            return false;
    }
    // The end as the section gives it, counted from S + 1 as the pointers
    // are; where that lies outside the text, the file's end.
    long long end = size;
    if (layout.headerWhole) {
        const long long given = layout.section + 1 + le16(logic, static_cast<std::size_t>(layout.section) + 1);
        if (inText(given - 1))
            end = given;
    }
    return logic[static_cast<std::size_t>(end - 1)] == 0;
}

bool makeRecord(
    LzwEncoder& encoder, int type, std::span<const std::uint8_t> resource, PackRecord& record, std::string& why)
{
    record.type = type;
    record.decompSize = static_cast<std::uint16_t>(resource.size());
    record.form = 0;
    if (type == PICTURE && pictureCompressible(resource)) {
        compressPicture(resource, record.stored);
        if (pictureFormHolds(resource, record.stored)) {
            record.form = 0x80;
            return true;
        }
    }
    if (type == LOGIC && !logicTextIsPlain(resource)) {
        record.stored.assign(resource.begin(), resource.end());
        return true;
    }
    // Encoded into the encoder's own buffer, which has room for the
    // longest stream, and kept in a block of its length: the heap that all
    // threads share is asked for one block a record.
    lzwEncode(encoder, resource, encoder.stream);
    record.stored.reserve(encoder.stream.size() + 1);
    record.stored.assign(encoder.stream.begin(), encoder.stream.end());
    // Equal lengths would read as a record stored as it stands.
    if (record.stored.size() == resource.size())
        record.stored.push_back(0);
    if (record.stored.size() <= LARGEST_RESOURCE)
        return true;
    // Bytes that LZW makes longer than a record holds go in as they stand
    // (equal lengths), which kro and interpreters read for every type but
    // a plain logic: its text would be taken for enciphered.
    if (type != LOGIC) {
        record.stored.assign(resource.begin(), resource.end());
        return true;
    }
    why = "does not fit a volume record once compressed";
    return false;
}

void makeV2Record(int type, std::span<const std::uint8_t> resource, PackRecord& record)
{
    record.type = type;
    record.form = 0;
    record.decompSize = static_cast<std::uint16_t>(resource.size());
    record.stored.assign(resource.begin(), resource.end());
    record.textCiphered = false;
    if (type == LOGIC && logicTextIsPlain(resource) && !record.stored.empty()) {
        convertLogicMessages(record.stored.data(), static_cast<int>(record.stored.size()));
        record.textCiphered = readMessageSection(resource).count > 0;
    }
}

std::size_t placeRecords(std::vector<PackRecord>& records, bool v2, std::vector<std::vector<std::uint8_t>>& volumes)
{
    volumes.assign(1, {});
    for (std::size_t i = 0; i < records.size(); i++) {
        PackRecord& record = records[i];
        const std::size_t header = v2 ? V2_RECORD_HEADER_SIZE : RECORD_HEADER_SIZE;
        const std::size_t length = header + record.stored.size();
        if (volumes.back().size() + length > static_cast<std::size_t>(VOLUME_SIZE_LIMIT)) {
            if (volumes.size() == MOST_VOLUMES)
                return i;
            volumes.emplace_back();
        }
        std::vector<std::uint8_t>& volume = volumes.back();
        record.volume = static_cast<int>(volumes.size() - 1);
        record.position = static_cast<long>(volume.size());
        const std::size_t at = volume.size();
        volume.resize(at + header);
        if (v2) {
            encodeV2RecordHeader(record.volume, static_cast<std::uint16_t>(record.stored.size()), volume.data() + at);
        } else {
            encodeRecordHeader({RECORD_SIG, static_cast<std::uint8_t>(record.form | record.volume), record.decompSize,
                                   static_cast<std::uint16_t>(record.stored.size())},
                volume.data() + at);
        }
        volume.insert(volume.end(), record.stored.begin(), record.stored.end());
    }
    return records.size();
}

std::vector<std::uint8_t> typeDirectory(const std::vector<PackRecord>& records, int type)
{
    std::vector<std::uint8_t> entries;
    for (const PackRecord& record : records) {
        if (record.type != type)
            continue;
        const std::size_t at = 3 * static_cast<std::size_t>(record.number);
        if (entries.size() < at + 3)
            entries.resize(at + 3, 0xFF);
        const DirEntry entry = makeEntry(record.volume, record.position);
        entries[at] = entry.firstByte;
        entries[at + 1] = entry.secondByte;
        entries[at + 2] = entry.thirdByte;
    }
    return entries;
}

std::vector<std::uint8_t> combinedDirectory(const std::vector<PackRecord>& records)
{
    std::vector<std::uint8_t> dir(DIRECTORY_HEADER_SIZE, 0);
    std::array<std::uint16_t, 4> starts{};
    for (int type = LOGIC; type <= SOUND; type++) {
        starts[static_cast<std::size_t>(type)] = static_cast<std::uint16_t>(dir.size());
        const std::vector<std::uint8_t> entries = typeDirectory(records, type);
        dir.insert(dir.end(), entries.begin(), entries.end());
    }
    encodeDirectoryHeader(starts, dir.data());
    return dir;
}
