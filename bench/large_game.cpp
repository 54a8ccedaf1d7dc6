// A large, realistic game for the benchmark, from a fixed seed.
#include "large_game.h"

#include "logic/logic_commands.h"

#include <random>
#include <string>

namespace bench {

namespace {

// Builds a whole game in memory from random numbers and returns its files. One generator is handed
// by reference through all the helpers, so adding, removing or reordering a draw changes what is
// drawn after it. The helpers make the raw bytes of logics and sounds, and largeGame packs them as
// records, spreads these over volumes and adds the word and object files at the end. A volume
// takes at most 1 MiB, record headers included.
constexpr std::size_t VOLUME_LIMIT = 1 << 20;

// A block of code of about length bytes: commands of the interpreter's
// table with their arguments (small values, often repeated), and ifs whose
// blocks hold more of them, some with an else, as a compiler writes them.
void logicBlock(std::mt19937& rng, std::size_t length, int depth, gw::Bytes& code)
{
    // The length is a goal and not a cap: the last command or if may run past it. Nested blocks
    // count towards it.
    const std::size_t end = code.size() + length;
    while (code.size() < end) {
        // Ifs open only at depths 0 to 3, which bounds the recursion; at depth 4 a block holds
        // plain commands alone.
        if (depth < 4 && rng() % 6 == 0) {
            // The last two bytes keep room for the block's length, known only once the block is
            // written.
            code.insert(code.end(), {0xFF, 0x07, static_cast<std::uint8_t>(rng() % 20), 0xFF, 0x00, 0x00});
            // An index and not a pointer, as the vector may move its bytes while it grows.
            const std::size_t at = code.size() - 2;
            logicBlock(rng, 4 + rng() % 40, depth + 1, code);
            const bool withElse = rng() % 3 == 0;
            std::size_t jump = 0;
            if (withElse) {
                code.insert(code.end(), {0xFE, 0x00, 0x00});
                jump = code.size() - 2;
            }
            // Counted after the else jump is added, so that a failed test skips the jump too and
            // lands in the else block. A block of 10 bytes stores 10 without an else and 13 with
            // one, low byte first.
            const std::size_t block = code.size() - at - 2;
            code[at] = static_cast<std::uint8_t>(block);
            code[at + 1] = static_cast<std::uint8_t>(block >> 8);
            if (withElse) {
                logicBlock(rng, 2 + rng() % 20, depth + 1, code);
                const std::size_t otherwise = code.size() - jump - 2;
                code[jump] = static_cast<std::uint8_t>(otherwise);
                code[jump + 1] = static_cast<std::uint8_t>(otherwise >> 8);
            }
            continue;
        }
        // Gives 1 to 0x7F; 0 is left out because it ends the logic.
        const unsigned opcode = 1 + rng() % 0x7F;
        code.push_back(static_cast<std::uint8_t>(opcode));
        for (const char* type = ACTION_COMMANDS[opcode].args; *type != '\0'; type++)
            code.push_back(static_cast<std::uint8_t>(*type == 'm' ? 1 + rng() % 8 : rng() % 40));
    }
}

gw::Bytes logicCode(std::mt19937& rng, std::size_t length)
{
    gw::Bytes code;
    logicBlock(rng, length, 0, code);
    code.push_back(0x00);
    return code;
}

gw::Bytes logic(std::mt19937& rng)
{
    // 1 to 8 KB stored; about half of a logic is message text.
    std::size_t target = 1500 + rng() % 11000;
    gw::Bytes code = logicCode(rng, target / 2);
    std::vector<std::string> messages;
    std::size_t text = 0;
    while (text < target / 2) {
        gw::Bytes words = gw::makeText(static_cast<std::uint32_t>(rng()), 20 + rng() % 180);
        messages.emplace_back(words.begin(), words.end());
        text += messages.back().size() + 3;
    }
    // A logic keeps its message count in one byte.
    if (messages.size() > 255)
        messages.resize(255);
    return gw::makeLogic(code, messages);
}

gw::Bytes sound(std::mt19937& rng)
{
    // Four offsets of two bytes, low byte first. Channel 0 starts right behind them, at 8.
    gw::Bytes out = {0x08, 0x00, 0, 0, 0, 0, 0, 0};
    std::size_t notes = 40 + rng() % 150;
    for (int channel = 0; channel < 4; channel++) {
        // A later channel's start is known only when the one before is written: with 40 notes,
        // channel 1 starts at 8 + 40 * 5 + 3 = 211.
        if (channel > 0) {
            out[2 * channel] = static_cast<std::uint8_t>(out.size());
            out[2 * channel + 1] = static_cast<std::uint8_t>(out.size() >> 8);
        }
        // Five bytes a note: a duration of 4 to 15 ticks, two bytes of pitch, then the channel's
        // mark with a low nibble of 0 to 3, so never the silent 15.
        for (std::size_t n = 0; n < notes; n++)
            out.insert(out.end(),
                {static_cast<std::uint8_t>(4 + rng() % 12), 0x00, static_cast<std::uint8_t>(rng() % 64),
                    static_cast<std::uint8_t>(rng() % 16),
                    static_cast<std::uint8_t>(0x90 + channel * 0x20 + rng() % 4)});
        out.insert(out.end(), {0xFF, 0xFF, 0x00});
    }
    return out;
}

}  // namespace

gw::Files largeGame(int entries, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    gw::Game game;
    game.sig = "BIG";
    int volume = 0;
    std::size_t used = 0;
    // Moves on to a new volume before a record would cross the limit, so no record is split;
    // earlier volumes are not filled up later. The 7 is the record's header.
    auto place = [&](int type, gw::Record record) {
        std::size_t size = record.stored.size() + 7;
        if (used + size > VOLUME_LIMIT) {
            volume++;
            used = 0;
        }
        used += size;
        game.entries[type].push_back(gw::Resource{volume, std::move(record)});
    };
    for (int n = 0; n < entries; n++) {
        // Entries 36, 73 and so on are empty in all four types. They are still pushed, since an
        // entry's place in the list is its number.
        bool empty = n % 37 == 36;
        for (int type = 0; type < 4; type++) {
            if (empty) {
                game.entries[type].push_back(std::nullopt);
                continue;
            }
            switch (type) {
            case 0:
                place(type, gw::lzwRecord(logic(rng)));
                break;
            case 1:
                place(
                    type, gw::pictureRecord(gw::makePicture(static_cast<std::uint32_t>(rng()), 3000 + rng() % 14000)));
                break;
            case 2:
                place(type,
                    gw::lzwRecord(gw::makeView(static_cast<std::uint32_t>(rng()), 40 + static_cast<int>(rng() % 120))));
                break;
            default: {
                gw::Bytes s = sound(rng);
                // Even numbers are stored plain and odd ones compressed, so both ways of reading
                // are met.
                place(type, n % 2 == 0 ? gw::plainRecord(s) : gw::lzwRecord(s));
                break;
            }
            }
        }
    }
    gw::Files files = gw::writeGame(game);
    std::vector<std::pair<std::string, std::uint16_t>> words;
    for (int n = 0; n < 600; n++) {
        std::string word;
        for (unsigned k = 3 + rng() % 7; k > 0; k--)
            word += static_cast<char>('a' + rng() % 26);
        words.push_back({word, static_cast<std::uint16_t>(n)});
    }
    files["WORDS.TOK"] = gw::makeWordsTok(words);
    std::vector<std::pair<std::string, std::uint8_t>> objects;
    objects.reserve(80);
    for (int n = 0; n < 80; n++)
        objects.push_back({"object number " + std::to_string(n), static_cast<std::uint8_t>(n)});
    files["OBJECT"] = gw::cipher(gw::makeObject(objects));
    return files;
}

}  // namespace bench
