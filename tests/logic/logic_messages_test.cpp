// Logic message conversion: the ciphered range and its bounds.
#include <gtest/gtest.h>

#include "game_writer.h"
#include "logic/logic_messages.h"
#include "text/text_cipher.h"

namespace {

using gw::Bytes;

// The conversion works in place, so it is given a copy here and the caller's bytes remain for
// comparison.
Bytes converted(Bytes logic)
{
    convertLogicMessages(logic.data(), static_cast<int>(logic.size()));
    return logic;
}

// Bytes first..end-1 of logic ciphered as one run.
Bytes cipherRange(Bytes logic, std::size_t first, std::size_t end)
{
    // Ciphering the cut-out part by itself starts the key at byte first. Equal bounds give an
    // empty part, and the logic comes back as it was.
    Bytes part(logic.begin() + static_cast<long>(first), logic.begin() + static_cast<long>(end));
    part = gw::cipher(part);
    std::copy(part.begin(), part.end(), logic.begin() + static_cast<long>(first));
    return logic;
}

class LogicMessages : public ::testing::Test {
protected:
    // convertLogicMessages takes no key argument, so the key has to be loaded before it is called.
    void SetUp() override { loadTextKey(); }
};

TEST_F(LogicMessages, WorkedExample)
{
    // L = 5, N = 2, E = 12: the text is bytes 14 to 21.
    Bytes logic = gw::hex("05 00 AA BB CC DD EE 02 0C 00 11 22 33 44");
    // The first line is the text of 12 - 2 * 2 = 8 bytes, the second two bytes behind it that must
    // stay as they are.
    logic.insert(logic.end(), {'H', 'i', 0, 't', 'h', 'e', 'r', 'e'});
    logic.insert(logic.end(), {0x99, 0x98});
    ASSERT_EQ(logic.size(), 24u);
    Bytes expected = logic;
    const char* key = "Lorn Pethic";
    // Eight bytes are fewer than the key's eleven characters, so the key does not come round again
    // here.
    for (int i = 0; i < 8; i++)
        expected[14 + i] = static_cast<std::uint8_t>(expected[14 + i] ^ key[i]);
    EXPECT_EQ(converted(logic), expected);
}

TEST_F(LogicMessages, RangeCases)
{
    struct Case {
        const char* name;
        const char* logic;
        std::size_t first, end;  // the ciphered range; first == end: none
    };
    // With code length L, count N and end E, the base is L + 5 and the range runs from base + 2N
    // to base + E, cut at the file's end. For 00 00 01 20 00 that is 7 to 37, cut to 10. A code
    // length of 9 needs 14 bytes up to the base, and that file has 13.
    const Case cases[] = {
        {"no messages: the text begins at the base", "00 00 00 04 00 41 42 43 44 45", 5, 9},
        {"end equal to 2N: nothing", "00 00 01 02 00 00 00 41 42", 0, 0},
        {"end below 2N: nothing", "00 00 02 01 00 00 00 00 00 41", 0, 0},
        {"text range past the end is cut there", "00 00 01 20 00 02 00 41 42 43", 7, 10},
        {"header past the end: unconverted", "09 00 01 02 03 04 05 06 07 08 09 0A 0B", 0, 0},
        {"header just fits", "00 00 00 05 00", 5, 5},
        {"shorter than the length field", "05", 0, 0},
    };
    for (const Case& c : cases) {
        Bytes logic = gw::hex(c.logic);
        EXPECT_EQ(converted(logic), cipherRange(logic, c.first, c.end)) << c.name;
    }
}

TEST_F(LogicMessages, ZeroBytesDoNotRestartTheKeyAndTwiceRestores)
{
    std::vector<std::string> messages = {"You are in a dark room.", "", "A door leads north, and another south."};
    Bytes plain = gw::makeLogic(gw::hex("01 02 03 04 05 06"), messages);
    Bytes v2 = gw::makeLogicV2(gw::hex("01 02 03 04 05 06"), messages);
    // The texts contain terminators and an empty message, so a key restarted at a zero byte would
    // give other bytes than the writer's single run.
    EXPECT_EQ(converted(plain), v2);
    // The cipher is an exclusive or, so the same call also turns enciphered text back into plain
    // text.
    EXPECT_EQ(converted(v2), plain);
}

}  // namespace
