// The bundled demo game, and what kro must make of it.
#include "demo_game.h"

#include <algorithm>

namespace gw {

namespace {

struct Messages {
    const char* code;
    std::vector<std::string> messages;
};

const Messages LOGICS[] = {
    {"0C 01 12 03 FF 0C 02 FF 00", {"Welcome to the demo of KRO.", "Press any key to go on."}},
    {"", {}},
    {"03 04 05 FF 01 00",
        {"You are standing in front of an old castle.", "The gate is closed.", "",
            "A small path leads north, along the river."}},
    {"12 00 FF 00", {"Nothing happens."}},
    {"65 02 03 01 00", {"The dragon is asleep. Better not to wake it up, or it will eat you whole."}},
    {"01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 00", {"OK.", "I don't understand.", "Take what?"}},
};

// A house by a river under the sun: outlines first, then the fills, which
// stop at them; the priority screen gets bands for the ground and the river.
const char* const SCENE = "F0 06 F6 00 78 28 78 F6 64 78 9F 78"                     // horizon, brown
                          "F0 00 F6 28 5A 28 8C 64 8C 64 5A 28 5A"                  // the house
                          "F6 28 5A 46 3C 64 5A"                                    // its roof
                          "F6 3C 8C 3C 73 50 73 50 8C"                              // its door
                          "F0 01 F6 00 96 3C A0 78 9B 9F A7"                        // the river bank
                          "F0 0B F8 05 05"                                          // sky
                          "F0 0C F8 46 50"                                          // roof
                          "F0 07 F8 30 70"                                          // walls
                          "F0 06 F8 46 80"                                          // door
                          "F0 02 F2 0A F8 05 7D 90 7D"                              // grass, priority 10
                          "F0 09 F2 0B F8 05 A6"                                    // river, priority 11
                          "F3 F0 0E F9 07 FA 82 1C"                                 // the sun, a round brush
                          "F0 0A F9 24 FA 20 18 8C 10 2A 8E 18 78 8C 30 86 8A FF";  // bushes, splattered

// Sprites, a row of art per string: a hexadecimal digit is that colour,
// '.' is transparent.
using Cel = std::vector<std::string>;

// A figure walking right: standing, then a stride with each leg forward.
const std::vector<Cel> WALKER = {
    {"..666..", ".6666C.", "..CCCC.", "...CC..", "..444..", ".44444.", "C.444.C", "..444..", "..111..", "..1.1..",
        "..1.1..", "..1.1..", ".00.00."},
    {"..666..", ".6666C.", "..CCCC.", "...CC..", "..444..", ".44444.", ".4444C.", "..444..", "..111..", ".11.11.",
        ".1...1.", "1.....1", "0.....00"},
    {"..666..", ".6666C.", "..CCCC.", "...CC..", "..444..", ".4444..", ".C444..", "..444..", "..111..", "..11...",
        "..1.1..", ".1..1..", ".0..00."},
};
// A golden key.
const std::vector<Cel> KEY = {
    {".EEE.......", "E...E......", "E...EEEEEEE", "E...E...E.E", ".EEE....E.E"},
};
// A torch whose flame flickers.
const std::vector<Cel> TORCH = {
    {"...E...", "..EEE..", ".EECEE.", ".E4C4E.", "..444..", "...6...", "...6...", "...6...", "...6..."},
    {"..E....", "..EE...", ".ECEE..", ".E44CE.", "..444..", "...6...", "...6...", "...6...", "...6..."},
};

// A cel's bytes: width, height, the mirror and transparency byte, then per
// row runs of one colour (at most 15 pixels each) and a 0; the transparent
// pixels that end a row are left to the 0.
Bytes celBytes(const Cel& art, std::uint8_t third)
{
    constexpr int TRANSPARENT_COLOUR = 3;
    std::size_t width = 0;
    for (const std::string& row : art)
        width = std::max(width, row.size());
    Bytes out = {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(art.size()),
        static_cast<std::uint8_t>(third | TRANSPARENT_COLOUR)};
    for (std::string row : art) {
        row.erase(row.find_last_not_of('.') + 1);
        for (std::size_t x = 0; x < row.size();) {
            std::size_t run = 1;
            while (x + run < row.size() && row[x + run] == row[x] && run < 15)
                run++;
            int colour = row[x] == '.' ? TRANSPARENT_COLOUR : std::stoi(std::string(1, row[x]), nullptr, 16);
            out.push_back(static_cast<std::uint8_t>(colour << 4 | static_cast<int>(run)));
            x += run;
        }
        out.push_back(0);
    }
    return out;
}

void put16(Bytes& out, std::size_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A view of one loop of cels; with mirrored, a second loop shares the first
// loop's cels and shows them mirrored, as a figure that walks both ways.
Bytes spriteView(const std::vector<Cel>& cels, bool mirrored)
{
    const std::size_t loops = mirrored ? 2 : 1;
    const std::size_t loop = 5 + 2 * loops;
    Bytes out = {0x01, 0x01, static_cast<std::uint8_t>(loops), 0x00, 0x00};
    for (std::size_t i = 0; i < loops; i++)
        put16(out, loop);
    out.push_back(static_cast<std::uint8_t>(cels.size()));
    Bytes celData;
    std::size_t next = 1 + 2 * cels.size();
    for (const Cel& cel : cels) {
        put16(out, next);
        Bytes bytes = celBytes(cel, mirrored ? 0x80 : 0x00);  // home loop 0
        celData.insert(celData.end(), bytes.begin(), bytes.end());
        next += bytes.size();
    }
    out.insert(out.end(), celData.begin(), celData.end());
    return out;
}

const std::vector<std::pair<std::string, std::uint16_t>> WORDS = {
    {"anyword", 1},
    {"look", 20},
    {"lookup", 21},
    {"open", 7},
    {"opening", 8},
    {"door", 30},
    {"dragon", 31},
    {"get", 40},
    {"take", 40},
    {"castle", 50},
    {"north", 60},
    {"quit", 901},
    {"sword", 70},
    {"swim", 71},
    {"zebra", 1234},
};

const std::vector<std::pair<std::string, std::uint8_t>> OBJECTS = {
    {"?", 0},
    {"a rusty key", 2},
    {"a sword", 4},
    {"a golden crown", 255},
};

}  // namespace

DemoGame demoGame()
{
    DemoGame demo;
    Game game;
    game.sig = "DEMO";
    auto add = [&](int type, int volume, const Record& record, const Bytes& plain) {
        game.entries[type].push_back(Resource{volume, record});
        std::string stem = type == 0 ? "LOGIC" : type == 1 ? "PICTURE" : type == 2 ? "VIEW" : "SOUND";
        demo.extracted[stem + "/" + stem + "." + std::to_string(game.entries[type].size() - 1)] = plain;
    };

    // Logics, LZW-compressed, one entry left empty, one stored as it is.
    for (std::size_t n = 0; n < std::size(LOGICS); n++) {
        if (n == 1) {
            game.entries[0].push_back(std::nullopt);
            continue;
        }
        Bytes plain = makeLogic(hex(LOGICS[n].code), LOGICS[n].messages);
        bool stored = n == 3;
        add(0, static_cast<int>(n % 2), stored ? plainRecord(plain) : lzwRecord(plain), plain);
        demo.v2Logics["LOGIC." + std::to_string(n)] =
            stored ? plain : makeLogicV2(hex(LOGICS[n].code), LOGICS[n].messages);
    }
    // Pictures in the compressed picture form: a small scene, then two of
    // random drawing commands.
    for (std::uint32_t n = 0; n < 3; n++) {
        Bytes picture = n == 0 ? hex(SCENE) : makePicture(100 + n, 400 + 300 * n);
        add(1, static_cast<int>(n % 2), pictureRecord(picture), picture);
    }
    // Views: the walking figure stored as it is, the key and the torch
    // LZW-compressed.
    const Bytes views[] = {spriteView(WALKER, true), spriteView(KEY, false), spriteView(TORCH, false)};
    for (std::size_t n = 0; n < std::size(views); n++)
        add(2, static_cast<int>(n % 2), n == 0 ? plainRecord(views[n]) : lzwRecord(views[n]), views[n]);
    // Sounds: four channels of notes, each closed by FF FF.
    for (std::uint32_t n = 0; n < 2; n++) {
        Bytes sound = {0x08, 0x00, 0x20, 0x00, 0x38, 0x00, 0x50, 0x00};
        for (int channel = 0; channel < 4; channel++) {
            for (int note = 0; note < 3; note++)
                sound.insert(sound.end(),
                    {0x10, 0x00, static_cast<std::uint8_t>(0x20 + note), 0x0C,
                        static_cast<std::uint8_t>(0x90 + channel * 0x20)});
            sound.insert(sound.end(), {0xFF, 0xFF, 0x00});
        }
        sound.resize(sound.size() + 4 * n, 0x11);
        add(3, static_cast<int>(1 - n), n == 0 ? lzwRecord(sound) : plainRecord(sound), sound);
    }

    demo.files = writeGame(game);
    Bytes object = makeObject(OBJECTS);
    demo.files["OBJECT"] = cipher(object);
    demo.extracted["OBJECT.NEW"] = object;
    demo.files["WORDS.TOK"] = makeWordsTok(WORDS);
    std::string listing = wordsListing(WORDS);
    demo.extracted["WORDS.TXT"] = Bytes(listing.begin(), listing.end());

    // Byte 5 of the enciphered OBJECT is not zero.
    demo.output = "\nPlease wait while extracting...\n"
                  "Extracting LOGIC files... Done.\n"
                  "Extracting PICTURE files... Done.\n"
                  "Extracting VIEW files... Done.\n"
                  "Extracting SOUND files... Done.\n"
                  "\nConverting decrypted OBJECT file to OBJECT.NEW... Done."
                  "\nConverting WORDS.TOK to WORDS.TXT... Done."
                  "\n\nAll done!";
    return demo;
}

Files demoWith(const Files& more) { return with(demoGame().files, more); }

}  // namespace gw
