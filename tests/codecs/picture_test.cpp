// The picture expander: the nibble rule, its edges and the compressor.
#include <gtest/gtest.h>

#include <random>

#include "codecs/picture.h"
#include "game_writer.h"
#include "gamefiles/buffers.h"
#include "picture_reference.h"

namespace {

using gw::Bytes;

Bytes expandAll(const Bytes& in)
{
    Bytes out(expandedPictureBound(in.size()));
    out.resize(expandPicture(in, out));
    return out;
}

TEST(Picture, NibbleRuleCases)
{
    struct Case {
        const char* name;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"worked example", "F0 3F 61 02 0F 25 FF", "F0 03 F6 10 20 F2 05 FF"},
        {"empty", "", ""},
        {"no nibble command is copied", "00 12 EF F1 F3 F4 F5 F6 F7 F8 F9 FA FF",
            "00 12 EF F1 F3 F4 F5 F6 F7 F8 F9 FA FF"},
        {"ends shifted: the last nibble is dropped", "F0 3F F0", "F0 03 FF"},
        {"a command in the last byte is written alone", "12 F2", "12 F2"},
        {"nibble F and 0 are arguments, never commands", "F0 F5", "F0 0F"},
        {"argument 0 then a shifted byte", "F2 0A 5F", "F2 00 A5"},
        {"commands formed across bytes", "F2 1F 23 4F 05", "F2 01 F2 03 4F 05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandAll(gw::hex(c.in)), gw::hex(c.out)) << c.name;
}

TEST(Picture, RoundTripsThroughTheCompressor)
{
    for (std::uint32_t seed = 1; seed <= 40; seed++) {
        Bytes v2 = gw::makePicture(seed, 100 * seed);
        Bytes v3 = gw::compressPicture(v2);
        EXPECT_LT(v3.size(), v2.size());
        EXPECT_EQ(expandAll(v3), v2) << "seed " << seed;
    }
}

TEST(Picture, ExpandsAsTheStepByStepRuleDoes)
{
    // Commands at every distance from each other and from the ends, in both
    // states, into outputs of every size near the end of the data.
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; round++) {
        Bytes in(rng() % 80);
        unsigned density = 1 + rng() % 12;
        for (auto& b : in)
            b = rng() % density == 0 ? (rng() % 2 != 0 ? 0xF0 : 0xF2) : static_cast<std::uint8_t>(rng());
        Bytes expected(expandedPictureBound(in.size()));
        std::size_t span = round % 3 == 0 ? rng() % expected.size() : expected.size();
        expected.resize(span);
        Bytes actual(span + 8, 0xEE);
        std::size_t written = expandPicture(in, std::span(actual.data(), span));
        expected.resize(gw::referenceExpandPicture(in, expected));
        ASSERT_EQ(Bytes(actual.begin(), actual.begin() + static_cast<long>(written)), expected) << "round " << round;
        for (std::size_t i = span; i < actual.size(); i++)
            ASSERT_EQ(actual[i], 0xEE) << "round " << round << ": a write past the output";
    }
}

TEST(Picture, OutputLengthIsInputPlusHalfTheCommands)
{
    // Every command flips the state; the bytes written are picLen plus half
    // the commands, rounded down, unless the input ends on an aligned command.
    Bytes v3 = gw::compressPicture(gw::makePicture(99, 5000));
    std::size_t commands = 0;
    Bytes out = expandAll(v3);
    for (std::size_t i = 0; i < out.size(); i++)
        if (out[i] == 0xF0 || out[i] == 0xF2) {
            commands++;
            i++;
        }
    EXPECT_EQ(out.size(), v3.size() + commands / 2);
}

TEST(Picture, StopsShortOfASmallOutput)
{
    Bytes in = gw::hex("F0 3F 61 02 0F 25 FF");
    Bytes out(5, 0xEE);
    EXPECT_LE(expandPicture(in, std::span(out.data(), 4)), 4u);
    EXPECT_EQ(out[4], 0xEE);
}

TEST(Picture, LargestRecordFitsTheOutputBuffer)
{
    // Aligned command, argument, shifted command: three bytes give four.
    Bytes in;
    while (in.size() + 3 <= MAX_RECORD_LENGTH)
        in.insert(in.end(), {0xF0, 0x0F, 0x20});
    while (in.size() < MAX_RECORD_LENGTH)
        in.push_back(0x11);
    EXPECT_EQ(expandPicture(in, outputBuf), in.size() + (in.size() / 3));
}

}  // namespace
