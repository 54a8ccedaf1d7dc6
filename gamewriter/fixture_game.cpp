// The fixture game of the tests, and what kro must make of it.
#include "fixture_game.h"

#include <algorithm>

#include "art.h"
#include "common/resource_names.h"

namespace gw {

namespace {

// Logic code, assembled: commands are bytes, an if is FF, its tests, FF
// and the length of its block, a jump is FE and a signed two-byte offset.
Bytes code(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes jumpBy(int offset) { return {0xFE, static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8)}; }

Bytes ifThen(const Bytes& tests, const Bytes& body)
{
    return code({{0xFF}, tests,
        {0xFF, static_cast<std::uint8_t>(body.size()), static_cast<std::uint8_t>(body.size() >> 8)}, body});
}

// As a compiler writes else: the block ends with a jump over the else part.
Bytes ifElse(const Bytes& tests, const Bytes& body, const Bytes& otherwise)
{
    return code({ifThen(tests, code({body, jumpBy(static_cast<int>(otherwise.size()))})), otherwise});
}

struct Logic {
    Bytes code;
    std::vector<std::string> messages;
};

std::vector<Logic> logics()
{
    // Room 1, in front of the castle: a greeting on the first visit, two
    // sentences understood, and a count to three.
    const Bytes countBody = hex("05 1E 01");  // addn(v30, 1)
    const Bytes countTest = hex("03 1E 03");  // lessn(v30, 3)
    // Back over the jump itself, the if's length, its tests between FF and FF,
    // and the addn.
    const Bytes loopBack = jumpBy(-static_cast<int>(3 + 2 + 1 + countTest.size() + 1 + countBody.size()));
    Logic room1 = {code({
                       ifElse(hex("07 05"), hex("65 01"), hex("65 02 0C 05")),
                       ifThen(hex("0E 02 14 00 32 00"), hex("65 03")),
                       ifThen(hex("FC 0E 02 07 00 1E 00 0E 02 28 00 1E 00 FC FD 07 06"), hex("65 04")),
                       hex("03 1E 00"),
                       countBody,
                       ifThen(countTest, loopBack),
                       hex("12 02 00"),
                   }),
        {"Welcome back.", "Welcome to the demo of KRO.", "You are standing in front of an old castle.",
            "The gate is closed."}};
    // Room 2, by the river: north leads on, and a tune plays.
    Logic room2 = {code({
                       ifElse(hex("0E 01 3C 00"), hex("12 04"), hex("65 01")),
                       hex("62 00 63 00 07 00"),
                   }),
        {"A small path leads north, along the river."}};
    // Stored as it is, so in the version-2 form: quit, or nothing.
    Logic quitting = {code({ifElse(hex("0E 01 85 03"), hex("86 01"), hex("65 01")), hex("00")}), {"Nothing happens."}};
    // Room 4, the dragon's: an else-if chain.
    Logic dragon = {code({
                        ifElse(hex("09 02"), hex("65 01"), ifElse(hex("07 08"), hex("65 02"), hex("65 03 86 00"))),
                        hex("00"),
                    }),
        {"You wave the sword. The dragon flees.",
            "The dragon is asleep. Better not to wake it up, or it will eat you whole.", "The dragon eats you whole."}};
    // The answers every room shares.
    Logic answers = {code({
                         ifThen(hex("0E 01 01 00"), hex("65 02")),
                         ifThen(hex("0E 01 28 00"), hex("65 03")),
                         hex("65 01 00"),
                     }),
        {"OK.", "I don't understand.", "Take what?"}};
    return {room1, {}, room2, quitting, dragon, answers};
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

FixtureGame fixtureGame()
{
    FixtureGame demo;
    Game game;
    game.sig = "DEMO";
    auto add = [&](int type, int volume, const Record& record, const Bytes& plain) {
        game.entries[type].push_back(Resource{volume, record});
        std::string stem = RESOURCE_TYPES[static_cast<std::size_t>(type)];
        demo.extracted[stem + "/" + stem + "." + std::to_string(game.entries[type].size() - 1)] = plain;
    };

    // Logics, LZW-compressed, one entry left empty, one stored as it is.
    const std::vector<Logic> programs = logics();
    for (std::size_t n = 0; n < programs.size(); n++) {
        if (n == 1) {
            game.entries[0].push_back(std::nullopt);
            continue;
        }
        Bytes plain = makeLogic(programs[n].code, programs[n].messages);
        bool stored = n == 3;
        Bytes v2 = makeLogicV2(programs[n].code, programs[n].messages);
        add(0, static_cast<int>(n % 2), stored ? plainRecord(v2) : lzwRecord(plain), stored ? v2 : plain);
        demo.v2Logics["LOGIC." + std::to_string(n)] = v2;
    }
    // Pictures in the compressed picture form: the house by the river, the
    // castle and the river path.
    const char* const scenes[] = {SCENE, CASTLE, RIVER_PATH};
    for (std::size_t n = 0; n < std::size(scenes); n++) {
        Bytes picture = hex(scenes[n]);
        add(1, static_cast<int>(n % 2), pictureRecord(picture), picture);
    }
    // Views: the walking figure stored as it is, the key and the torch
    // LZW-compressed.
    const Bytes views[] = {spriteView(WALKER, true), spriteView(KEY, false), spriteView(TORCH, false)};
    for (std::size_t n = 0; n < std::size(views); n++)
        add(2, static_cast<int>(n % 2), n == 0 ? plainRecord(views[n]) : lzwRecord(views[n]), views[n]);
    // Sounds: the tune LZW-compressed, the fanfare stored as it is.
    const std::array<Bytes, 2> tunes = sounds();
    add(3, 1, lzwRecord(tunes[0]), tunes[0]);
    add(3, 0, plainRecord(tunes[1]), tunes[1]);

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

Files fixtureWith(const Files& more) { return with(fixtureGame().files, more); }

}  // namespace gw
