// The test-side game writer: builds game files for fixtures and the demo.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gw {

using Bytes = std::vector<std::uint8_t>;

// "00 83 08" or "008308" to bytes.
Bytes hex(std::string_view text);
Bytes bytesOf(std::string_view text);

// The code stream the LZW expander reads: 256 first, codes least significant
// bit first, 9 bits growing to 11 on the expander's schedule, a 256 and a
// fresh dictionary before 12 bits would be needed, 257 at the end.
Bytes lzwEncode(const Bytes& data);
// Codes packed as the expander reads them, each at the width given with it,
// least significant bit first: for hand-made streams.
Bytes packCodes(const std::vector<std::pair<unsigned, int>>& codes);

// The compressed picture form of version 3 from a version-2 picture: the
// argument of 0xF0 and 0xF2 (0x00 to 0x0F) kept as one nibble.
Bytes compressPicture(const Bytes& v2Picture);

// The text cipher with the given key, key position 0 at the first byte.
Bytes cipher(Bytes data, std::string_view key = "Lorn Pethic");

struct Record {
    std::uint8_t compType = 0;
    std::uint16_t decompSize = 0;
    Bytes stored;
};

Record plainRecord(const Bytes& data);
// LZW-compressed; a stream as long as its data gets one spare byte, so that
// the two lengths differ as they must for the expander to be chosen.
Record lzwRecord(const Bytes& data);
// In the compressed picture form: bit 7 of compType set.
Record pictureRecord(const Bytes& v2Picture);
// The 7-byte header (0x12 0x34, compType, decompSize, fLen) and the bytes.
Bytes recordBytes(const Record& record);

struct Resource {
    int volume = 0;
    Record record;
};

struct Game {
    std::string sig;
    // Per type (LOGIC, PICTURE, VIEW, SOUND) its entries; an empty one is
    // written as FF FF FF.
    std::array<std::vector<std::optional<Resource>>, 4> entries;
};

using Files = std::map<std::string, Bytes>;

// <sig>DIR and every <sig>VOL.n that a resource lies in (VOL.0 always).
Files writeGame(const Game& game);
// The version-2 game of the same entries: LOGDIR, PICDIR, VIEWDIR and
// SNDDIR (for every type, empty when it has no entries), VOL.n with 5-byte
// headers, each record's stored bytes as they stand (its other fields are
// not written); the signature is not used.
Files writeGameV2(const Game& game);

// A logic: L, the code, then the message section at S = L + 2: the count,
// the end of the text and the pointers, both counted from S + 1,
// and the zero-terminated messages.
Bytes makeLogic(const Bytes& code, const std::vector<std::string>& messages);
// The same logic with its message text enciphered, as version 2 carries it.
Bytes makeLogicV2(const Bytes& code, const std::vector<std::string>& messages, std::string_view key = "Lorn Pethic");

// A plain OBJECT file: the offset of the names, the animated-object limit,
// a 3-byte entry per object (name offset, room), the names.
Bytes makeObject(const std::vector<std::pair<std::string, std::uint8_t>>& objects);

// WORDS.TOK from words and their numbers (sorted here), each list with
// prefix counts against the word before and a closing zero byte.
Bytes makeWordsTok(std::vector<std::pair<std::string, std::uint16_t>> words);
// The listing kro writes for the same words.
std::string wordsListing(std::vector<std::pair<std::string, std::uint16_t>> words);

// SOUND notes of five bytes. A tone: duration in ticks of 1/60 s, the
// frequency divider (its ten bits: one above 1023 is refused with
// std::invalid_argument, as the chip cannot play it), the attenuation.
Bytes toneNote(unsigned duration, unsigned divider, unsigned attenuation);
// A noise note: duration, the noise setting of byte 3 (bit 2 white, bits
// 0-1 the rate), the attenuation.
Bytes noiseNote(unsigned duration, unsigned setting, unsigned attenuation);
// A sound from the notes of its voices (up to four, the rest empty): the four
// offsets, then each voice closed by FF FF.
Bytes makeSound(const std::vector<Bytes>& voices);

// A version-2 picture of plausible drawing commands, from a seed.
Bytes makePicture(std::uint32_t seed, std::size_t approxLength);
// A view of two loops sharing their cels (loop 1 mirrored), from a seed.
Bytes makeView(std::uint32_t seed, int cels);
// Text-like bytes, from a seed.
Bytes makeText(std::uint32_t seed, std::size_t length);

// files with more added to them; an entry of the same name is replaced.
Files with(Files files, const Files& more);

// Writes each file below folder; a name ending in '/' is made a folder.
void writeFiles(const std::filesystem::path& folder, const Files& files);

}  // namespace gw
