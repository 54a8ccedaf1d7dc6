// The test-side game writer: builds game files for fixtures and the demo.
#include "game_writer.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "codecs/lzw.h"
#include "codecs/picture.h"
#include "gamefiles/directory.h"
#include "sound/sound_write.h"
#include "text/text_cipher.h"
#include "text/word_list.h"
#include "view/view_write.h"

namespace gw {

// Digits pair up across whatever lies between them, since other characters are skipped: "05 1E"
// gives the bytes 05 and 1E, and so does "051E". Letters a to f count as digits wherever they
// stand.
Bytes hex(std::string_view text)
{
    Bytes out;
    // -1 means that no digit waits for its partner; 0 could not say so, being a digit itself.
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0)
        throw std::invalid_argument("odd number of hex digits");
    return out;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes lzwEncode(const Bytes& data)
{
    thread_local LzwEncoder encoder;
    Bytes stream;
    ::lzwEncode(encoder, data, stream);
    return stream;
}

Bytes packCodes(const std::vector<std::pair<unsigned, int>>& codes)
{
    std::size_t bits = 0;
    for (auto [code, width] : codes)
        bits += static_cast<std::size_t>(width);
    Bytes out(bits / 8 + 1);
    LzwCodeWriter writer{out.data()};
    for (auto [code, width] : codes)
        writer.put(code, width);
    writer.finish();
    out.resize(writer.length);
    return out;
}

Bytes compressPicture(const Bytes& v2Picture)
{
    Bytes out;
    ::compressPicture(v2Picture, out);
    return out;
}

Bytes cipher(Bytes data, std::string_view key)
{
    cipherBytes(data, key);
    return data;
}

Record plainRecord(const Bytes& data) { return {0, static_cast<std::uint16_t>(data.size()), data}; }

// Data must be under 65536 bytes, because the record keeps its size in 16 bits.
Record lzwRecord(const Bytes& data)
{
    Bytes stored = lzwEncode(data);
    // A plain record has type 0 too and differs just in having equal sizes. The extra byte keeps
    // the two apart; it follows the end code 257, so the codes themselves stay as they are.
    if (stored.size() == data.size())
        stored.push_back(0);
    return {0, static_cast<std::uint16_t>(data.size()), stored};
}

// The size given is that of the picture before packing; the length of the packed bytes comes from
// stored.
Record pictureRecord(const Bytes& v2Picture)
{
    return {0x80, static_cast<std::uint16_t>(v2Picture.size()), compressPicture(v2Picture)};
}

Bytes recordBytes(const Record& record)
{
    Bytes out(RECORD_HEADER_SIZE);
    encodeRecordHeader(
        {RECORD_SIG, record.compType, record.decompSize, static_cast<std::uint16_t>(record.stored.size())}, out.data());
    out.insert(out.end(), record.stored.begin(), record.stored.end());
    return out;
}

namespace {

// Each type's entries into dirs[type] and the records, coded by record,
// into their volumes one after another (VOL.0 always).
void layOut(const Game& game, const std::array<Bytes*, 4>& dirs, std::map<int, Bytes>& volumes,
    Bytes (*record)(const Resource&))
{
    volumes[0];
    for (int type = 0; type < 4; type++) {
        Bytes& dir = *dirs[static_cast<std::size_t>(type)];
        for (const auto& resource : game.entries[type]) {
            if (!resource) {
                dir.insert(dir.end(), {0xFF, 0xFF, 0xFF});
                continue;
            }
            Bytes& volume = volumes[resource->volume];
            const DirEntry entry = makeEntry(resource->volume, static_cast<long>(volume.size()));
            dir.insert(dir.end(), {entry.firstByte, entry.secondByte, entry.thirdByte});
            const Bytes bytes = record(*resource);
            volume.insert(volume.end(), bytes.begin(), bytes.end());
        }
    }
}

}  // namespace

Files writeGame(const Game& game)
{
    // The header first, from where each type's entries will start; the
    // entries after it, type after type.
    Bytes dir(DIRECTORY_HEADER_SIZE, 0);
    std::size_t position = DIRECTORY_HEADER_SIZE;
    std::array<std::uint16_t, 4> starts{};
    for (int type = 0; type < 4; type++) {
        starts[static_cast<std::size_t>(type)] = static_cast<std::uint16_t>(position);
        position += 3 * game.entries[type].size();
    }
    encodeDirectoryHeader(starts, dir.data());
    std::map<int, Bytes> volumes;
    layOut(game, {&dir, &dir, &dir, &dir}, volumes, [](const Resource& r) { return recordBytes(r.record); });
    Files files;
    files[game.sig + "DIR"] = dir;
    for (auto& [number, bytes] : volumes)
        files[game.sig + "VOL." + std::to_string(number)] = bytes;
    return files;
}

Files writeGameV2(const Game& game)
{
    Files files;
    std::array<Bytes*, 4> dirs{};
    for (int type = 0; type < 4; type++)
        dirs[static_cast<std::size_t>(type)] = &files[V2_DIRECTORY_NAMES[type]];
    std::map<int, Bytes> volumes;
    layOut(game, dirs, volumes, [](const Resource& r) {
        Bytes bytes(V2_RECORD_HEADER_SIZE);
        encodeV2RecordHeader(r.volume, static_cast<std::uint16_t>(r.record.stored.size()), bytes.data());
        bytes.insert(bytes.end(), r.record.stored.begin(), r.record.stored.end());
        return bytes;
    });
    for (auto& [number, bytes] : volumes)
        files["VOL." + std::to_string(number)] = bytes;
    return files;
}

namespace {

// Puts together the code length, the code, the message count, the end field, the pointers and the
// text. For "OK." and "No" the pointers are 6 and 10 and the end is 13. The count is one byte, so
// at most 255 messages fit.
Bytes logicBytes(const Bytes& code, const std::vector<std::string>& messages, std::string_view key, bool encipher)
{
    Bytes text;
    Bytes pointers;
    std::size_t n = messages.size();
    for (const std::string& message : messages) {
        // A pointer counts from the byte after the count, as the interpreter
        // reads it: past the end field, the pointers, then the text.
        std::size_t at = 2 + 2 * n + text.size();
        pointers.push_back(static_cast<std::uint8_t>(at));
        pointers.push_back(static_cast<std::uint8_t>(at >> 8));
        text.insert(text.end(), message.begin(), message.end());
        text.push_back(0);
    }
    // Enciphered as one block, closing zeros included, so the key runs on from one message to the
    // next. The length does not change, which keeps the pointers right.
    if (encipher)
        text = cipher(text, key);
    // The end of the text counts from the byte after the count too, as the
    // pointers do (the -l2 conversion reads it from two bytes later and so
    // runs on to the end of the file, where the text ends).
    std::size_t end = 2 + 2 * n + text.size();
    Bytes out(2 + code.size());
    out[0] = static_cast<std::uint8_t>(code.size());
    out[1] = static_cast<std::uint8_t>(code.size() >> 8);
    std::copy(code.begin(), code.end(), out.begin() + 2);
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(end));
    out.push_back(static_cast<std::uint8_t>(end >> 8));
    out.insert(out.end(), pointers.begin(), pointers.end());
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

}  // namespace

Bytes makeLogic(const Bytes& code, const std::vector<std::string>& messages)
{
    return logicBytes(code, messages, "", false);
}

Bytes makeLogicV2(const Bytes& code, const std::vector<std::string>& messages, std::string_view key)
{
    return logicBytes(code, messages, key, true);
}

// Offsets count from after the 3-byte header. With four objects the table takes 12 bytes, so the
// first name is at 12, and if that is "?" the second is at 14, byte 17 of the result.
Bytes makeObject(const std::vector<std::pair<std::string, std::uint8_t>>& objects)
{
    std::size_t tableSize = 3 * objects.size();
    Bytes out = {static_cast<std::uint8_t>(tableSize), static_cast<std::uint8_t>(tableSize >> 8), 16};
    Bytes names;
    for (const auto& [name, room] : objects) {
        std::size_t at = tableSize + names.size();
        out.push_back(static_cast<std::uint8_t>(at));
        out.push_back(static_cast<std::uint8_t>(at >> 8));
        out.push_back(room);
        names.insert(names.end(), name.begin(), name.end());
        names.push_back(0);
    }
    out.insert(out.end(), names.begin(), names.end());
    return out;
}

Bytes makeWordsTok(std::vector<std::pair<std::string, std::uint16_t>> words)
{
    std::sort(words.begin(), words.end());
    WordLists lists;
    for (auto& [word, number] : words)
        lists[static_cast<std::size_t>(word[0] - 'a')].push_back({word, number});
    Bytes out;
    writeWordsTok(lists, out);
    return out;
}

// All 26 headings appear, also those without words. Numbers are filled up to three digits, so 7 is
// listed as 007 while 1234 stays whole.
std::string wordsListing(std::vector<std::pair<std::string, std::uint16_t>> words)
{
    std::sort(words.begin(), words.end());
    std::string out;
    for (char c = 'A'; c <= 'Z'; c++) {
        out += "*** ";
        out += c;
        out += "\n";
        for (const auto& [word, number] : words) {
            if (word[0] != c - 'A' + 'a')
                continue;
            std::string n = std::to_string(number);
            if (n.size() < 3)
                n.insert(0, 3 - n.size(), '0');
            out += n;
            out += ' ';
            out += word;
            out += '\n';
        }
    }
    return out;
}

Bytes makePicture(std::uint32_t seed, std::size_t approxLength)
{
    // Drawn the way pictures are: outlines of short strokes around a moving
    // point, fills of the areas they close, now and then a colour or a pen.
    std::mt19937 rng(seed);
    // Plain remainders of the generator give the same picture for a seed with any standard
    // library, which its distributions do not promise. An added or moved call changes all that
    // comes after it.
    auto below = [&](unsigned n) { return static_cast<int>(rng() % n); };
    int x = below(160);
    int y = below(168);
    auto near = [&](int spread) {
        x = std::clamp(x + below(2 * static_cast<unsigned>(spread) + 1) - spread, 0, 159);
        y = std::clamp(y + below(2 * static_cast<unsigned>(spread) + 1) - spread, 0, 167);
    };
    auto point = [&](Bytes& out) {
        out.push_back(static_cast<std::uint8_t>(x));
        out.push_back(static_cast<std::uint8_t>(y));
    };
    Bytes out;
    // Commands are added whole, so the result can be longer than asked. For a length of 0 or 1 it
    // is just the closing FF.
    while (out.size() + 1 < approxLength) {
        int op = below(20);
        if (op < 6) {
            // A relative line: steps of up to 3 pixels each way.
            out.push_back(0xF7);
            point(out);
            for (int k = 0, steps = 3 + below(10); k < steps; k++) {
                int dx = below(7) - 3;
                int dy = below(7) - 3;
                // Each half holds a sign bit and a size: 2 left and 3 down is A3. The values stay
                // below F0, where the commands begin. x and y are not moved along.
                out.push_back(
                    static_cast<std::uint8_t>((dx < 0 ? 0x80 | (-dx << 4) : dx << 4) | (dy < 0 ? 0x08 | -dy : dy)));
            }
        } else if (op < 10) {
            out.push_back(0xF6);
            point(out);
            for (int k = 0, points = 1 + below(4); k < points; k++) {
                near(20);
                point(out);
            }
        } else if (op < 12) {
            out.push_back(below(2) ? 0xF4 : 0xF5);
            point(out);
            // One limit of 159 serves both axes, as it is inside the 160 columns and the 168 rows.
            for (int k = 0, values = 2 + below(3); k < values; k++)
                out.push_back(static_cast<std::uint8_t>(std::clamp((k % 2 ? x : y) + below(31) - 15, 0, 159)));
        } else if (op < 14) {
            out.push_back(0xF8);
            near(10);
            point(out);
        } else if (op < 16) {
            // An argument below 16 survives compressPicture, which keeps its low half.
            out.insert(out.end(), {0xF0, static_cast<std::uint8_t>(below(16))});
        } else if (op < 17) {
            out.insert(out.end(), {0xF2, static_cast<std::uint8_t>(below(16))});
        } else if (op < 18) {
            out.push_back(below(2) ? 0xF1 : 0xF3);
        } else if (op < 19) {
            std::uint8_t pen = static_cast<std::uint8_t>(below(0x40));
            out.insert(out.end(), {0xF9, pen, 0xFA});
            for (int k = 0, plots = 1 + below(3); k < plots; k++) {
                // With this bit set in the pen, a further byte goes ahead of each point; it too
                // stays below F0.
                if (pen & 0x20)
                    out.push_back(static_cast<std::uint8_t>(below(0xF0)));
                near(6);
                point(out);
            }
        } else {
            // Somewhere else on the screen.
            x = below(160);
            y = below(168);
        }
    }
    out.push_back(0xFF);
    return out;
}

Bytes toneNote(unsigned duration, unsigned divider, unsigned attenuation)
{
    if (divider > 1023)
        throw std::invalid_argument("a tone divider has ten bits: " + std::to_string(divider) + " does not fit");
    SoundNote note;
    note.duration = duration;
    note.divider = static_cast<int>(divider);
    note.attenuation = static_cast<int>(attenuation & 0x0F);
    const std::array<std::uint8_t, 5> bytes = noteBytes(note, false);
    return {bytes.begin(), bytes.end()};
}

Bytes noiseNote(unsigned duration, unsigned setting, unsigned attenuation)
{
    SoundNote note;
    note.duration = duration;
    note.noise = static_cast<std::uint8_t>(setting & 0x07);
    note.attenuation = static_cast<int>(attenuation & 0x0F);
    note.registers = {0x00, 0x00, 0x90};
    const std::array<std::uint8_t, 5> bytes = noteBytes(note, true);
    return {bytes.begin(), bytes.end()};
}

Bytes makeSound(const std::vector<Bytes>& voices)
{
    // The voices' notes as they are given, each ended, laid out by the
    // product's writer.
    std::vector<SoundPart> parts(1);
    parts[0].kind = SoundPart::HEADER;
    for (std::size_t v = 0; v < 4; v++) {
        SoundPart voice;
        voice.kind = SoundPart::VOICE;
        voice.number = static_cast<int>(v);
        parts.push_back(voice);
        SoundPart notes;
        if (v < voices.size())
            notes.bytes = voices[v];
        parts.push_back(std::move(notes));
        SoundPart end;
        end.kind = SoundPart::END;
        end.bytes = {0xFF, 0xFF};
        parts.push_back(std::move(end));
    }
    return layOutSound(parts).bytes;
}

Bytes makeView(std::uint32_t seed, int cels)
{
    std::mt19937 rng(seed);
    auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    // Two loops, loop 1 showing loop 0's cels mirrored; the rows coded in
    // runs of any length and colour, a row ended early now and then, as no
    // usual writer codes them.
    std::vector<ViewPart> parts(2);
    parts[0].kind = ViewPart::HEADER;
    parts[1].kind = ViewPart::LOOP;
    for (int c = 0; c < cels; c++) {
        ViewPart cel;
        cel.kind = ViewPart::CEL;
        unsigned width = 4 + below(20);
        unsigned height = 4 + below(20);
        // Transparent colour 15, home loop 0, mirrored in the other loop.
        cel.bytes = {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height), 0x8F};
        for (unsigned row = 0; row < height; row++) {
            unsigned left = width;
            while (left > 0 && below(8) != 0) {
                unsigned count = 1 + below(left < 15 ? left : 15);
                cel.bytes.push_back(static_cast<std::uint8_t>(below(16) << 4 | count));
                left -= count;
            }
            cel.bytes.push_back(0x00);
        }
        parts.push_back(std::move(cel));
    }
    ViewPart mirror;
    mirror.kind = ViewPart::LOOP;
    mirror.number = 1;
    mirror.sameAs = 0;
    parts.push_back(mirror);
    return layOutView(parts).bytes;
}

// Words from a short list repeat often, which gives lzwEncode long matches to find.
Bytes makeText(std::uint32_t seed, std::size_t length)
{
    static const char* const words[] = {"the", "a", "you", "see", "door", "castle", "king", "sword", "open", "look",
        "north", "south", "east", "west", "dragon", "gold", "key", "tree", "river", "stone", "magic", "wizard",
        "bridge", "tower", "is", "here", "there", "and", "of", "to", "take", "drop", "nothing", "happens", "room",
        "dark", "light", "small", "large", "old"};
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < length) {
        text += words[rng() % (sizeof words / sizeof words[0])];
        text += rng() % 9 == 0 ? ". " : " ";
    }
    // Cuts to the exact length, if need be in the middle of a word.
    text.resize(length);
    return Bytes(text.begin(), text.end());
}

// On equal names the entry from more wins; the caller's files stay as they were, since a copy is
// changed.
Files with(Files files, const Files& more)
{
    for (const auto& [name, bytes] : more)
        files[name] = bytes;
    return files;
}

// A name ending in a slash makes a folder and its bytes are ignored. Files of the same name are
// replaced, others in the folder are left alone.
void writeFiles(const std::filesystem::path& folder, const Files& files)
{
    for (const auto& [name, bytes] : files) {
        std::filesystem::path path = folder / name;
        if (!name.empty() && name.back() == '/') {
            std::filesystem::create_directories(path);
            continue;
        }
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A stream stays failed once it has failed, so this one test catches both a failed open
        // and a failed write.
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace gw
