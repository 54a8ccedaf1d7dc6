// The LZW expander against the worked example, its quirks and the encoder.
#include <gtest/gtest.h>

#include <random>

#include "codecs/lzw.h"
#include "game_writer.h"
#include "gamefiles/buffers.h"
#include "lzw_encode_reference.h"
#include "lzw_reference.h"

namespace {

using gw::Bytes;

Bytes pack9(const std::vector<unsigned>& codes)
{
    std::vector<std::pair<unsigned, int>> widths;
    widths.reserve(codes.size());
    for (unsigned code : codes)
        widths.push_back({code, 9});
    return gw::packCodes(widths);
}

class LzwTest : public ::testing::Test {
protected:
    // Fresh tables for each test; within one they carry over, as in a run.
    LzwTables tables;

    // Expands into a span of `span` bytes with a guard area behind it, and
    // returns the first `keep` bytes of the output area.
    Bytes run(const Bytes& stream, int fileLength, std::size_t keep, bool* ok = nullptr, std::uint8_t before = 0xEE,
        std::size_t span = OUTPUT_BUF_SIZE)
    {
        area.assign(span, before);
        area.resize(span + 16, 0xEE);
        bool done = expand(tables, stream, std::span(area.data(), span), fileLength);
        if (ok != nullptr)
            *ok = done;
        for (std::size_t i = span; i < area.size(); i++)
            EXPECT_EQ(area[i], 0xEE) << "write past the output at " << i;
        return Bytes(area.begin(), area.begin() + static_cast<long>(keep));
    }

    Bytes area;
};

TEST_F(LzwTest, WorkedExample)
{
    const Bytes stream = gw::hex("00 83 08 11 48 30 20");
    EXPECT_EQ(pack9({256, 65, 66, 258, 260, 257}), stream);
    EXPECT_EQ(run(stream, 7, 7), gw::hex("41 42 41 42 41 42 41"));
    // Past the end code, up to the length, zero bytes.
    EXPECT_EQ(run(stream, 12, 12), gw::hex("41 42 41 42 41 42 41 00 00 00 00 00"));
    // The length is tested before each code only: the last string is whole.
    EXPECT_EQ(run(stream, 4, 4), gw::hex("41 42 41 42"));
    EXPECT_EQ(run(stream, 3, 4), gw::hex("41 42 41 42"));
    EXPECT_EQ(run(stream, 0, 2), gw::hex("EE EE")) << "nothing written";
}

TEST_F(LzwTest, QuirksOfTheCodeStream)
{
    struct Case {
        const char* name;
        std::vector<unsigned> codes;
        int fileLength;
        const char* expected;  // the first fileLength bytes
    };
    const Case cases[] = {
        {"257 first is taken as a literal", {257, 65, 66, 257}, 4, "41 42 00 00"},
        {"256 then 257 ends with nothing", {256, 257}, 3, "00 00 00"},
        {"256 mid-stream restarts with a literal", {256, 65, 66, 256, 67, 258, 257}, 6, "41 42 43 43 43 00"},
        {"256 after 256 writes 00", {256, 65, 256, 256, 66, 257}, 3, "41 00 42"},
        {"257 after 256 writes 01", {256, 65, 256, 257, 66, 257}, 3, "41 01 42"},
        {"a code above next_code repeats the previous string", {256, 65, 300, 257}, 4, "41 41 41 00"},
        {"the code already read is dropped at the length", {256, 65, 66, 67, 68}, 3, "41 42 43"},
        {"no end code: bytes past the input read as zero", {256, 65, 66, 67}, 5, "41 42 43 00 00"},
    };
    for (const Case& c : cases) {
        Bytes expected = gw::hex(c.expected);
        // The output area holds an earlier record: a shorter stream leaves
        // zeros, never its bytes.
        EXPECT_EQ(run(pack9(c.codes), c.fileLength, expected.size(), nullptr, 0x77), expected) << c.name;
    }
}

TEST_F(LzwTest, WidthScheduleRefusesTwelveBitsAndStopsStoringAtTheTableEnd)
{
    // Literals only, at the widths the expander must read them: 9 bits up to
    // the code that stores entry 511, 10 up to entry 1023, then 11 for good,
    // also far past entry 2047 and past the tables' last index.
    const int literals = 18500;
    std::vector<std::pair<unsigned, int>> codes = {{256, 9}};
    Bytes expected;
    for (int j = 1; j <= literals; j++) {
        int width = j < 256 ? 9 : j < 768 ? 10 : 11;
        unsigned value = static_cast<unsigned>(j * 7) & 0xFF;
        codes.push_back({value, width});
        expected.push_back(static_cast<std::uint8_t>(value));
    }
    codes.push_back({257, 11});
    bool ok = false;
    EXPECT_EQ(run(gw::packCodes(codes), literals + 10, literals, &ok), expected);
    EXPECT_TRUE(ok);
}

TEST_F(LzwTest, RoundTripsThroughTheEncoder)
{
    std::mt19937 rng(7);
    std::vector<Bytes> inputs = {
        {}, {0x41}, gw::bytesOf("ABABABA"), Bytes(3000, 0x20), gw::makeText(1, 5000), gw::makeText(2, 65535)};
    for (std::size_t size : {1000u, 20000u, 65535u}) {
        Bytes random(size);
        for (auto& b : random)
            b = static_cast<std::uint8_t>(rng());
        inputs.push_back(random);
    }
    // Runs and repeats, and text that starts over again and again.
    Bytes runs;
    for (int n = 0; runs.size() < 60000; n++)
        runs.insert(runs.end(), 1 + rng() % 40, static_cast<std::uint8_t>(rng() % (n % 7 == 0 ? 256 : 4)));
    inputs.push_back(runs);
    inputs.push_back(gw::makeText(3, 30000));
    // One encoder for all, one after another, as each thread of kro-pack
    // uses one: what an input stored must not count for the next. And the
    // stream the greedy definition gives, code for code.
    for (const Bytes& data : inputs) {
        Bytes stream = gw::lzwEncode(data);
        EXPECT_TRUE(stream == gw::referenceLzwEncode(data)) << "size " << data.size();
        bool ok = false;
        EXPECT_EQ(run(stream, static_cast<int>(data.size()), data.size(), &ok), data) << "size " << data.size();
        EXPECT_TRUE(ok);
    }
    // Random data needs more than 1791 codes between restarts, so the
    // longest streams reach 11 bits and start over several times.
    EXPECT_GT(gw::lzwEncode(inputs.back()).size(), 3 * 1792 * 11 / 8);
}

TEST_F(LzwTest, AStringLongerThanTheDecodeStackIsAFailure)
{
    // Code 259 before it exists becomes old_code, so entry 259 is stored with
    // itself as prefix; naming it then loops until the stack is full.
    bool ok = true;
    run(pack9({256, 65, 259, 258, 259, 257}), 100, 0, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(LzwTest, LongestStringsFitAndOverrunStaysInsideTheOutput)
{
    // A run of one byte builds strings one longer each time; the expanded
    // length ends inside the last string, which is written whole.
    Bytes data(65535 + 2000, 'x');
    Bytes stream = gw::lzwEncode(data);
    bool ok = false;
    Bytes out = run(stream, 65535, OUTPUT_BUF_SIZE, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 65535), Bytes(65535, 'x'));
}

TEST_F(LzwTest, OutputNeverPassesItsSpan)
{
    Bytes area2(40, 0xEE);
    Bytes stream = gw::lzwEncode(Bytes(200, 'y'));
    // A small span with a length that asks for more than it holds.
    EXPECT_TRUE(expand(tables, stream, std::span(area2.data(), 16), 1000));
    EXPECT_EQ(Bytes(area2.begin(), area2.begin() + 16), Bytes(16, 'y'));
    EXPECT_EQ(Bytes(area2.begin() + 16, area2.end()), Bytes(24, 0xEE));
}

TEST_F(LzwTest, DamagedStreamsExpandAsTheTablesSpellThem)
{
    // Many expansions over the same tables, so that stale entries of earlier
    // records are met too: random bytes, and valid streams with bits flipped.
    // The outputs differ in size from round to round: with room for the
    // literals' strings at different places, or without it, or too short
    // for the last string.
    gw::ReferenceLzw reference;
    std::mt19937 rng(2024);
    for (int round = 0; round < 400; round++) {
        Bytes stream;
        if (round % 2 == 0) {
            stream.resize(1 + rng() % 3000);
            for (auto& b : stream)
                b = static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() : rng() % 4);
        } else {
            stream = gw::lzwEncode(gw::makeText(static_cast<std::uint32_t>(round), 500 + rng() % 8000));
            for (int flips = 1 + static_cast<int>(rng() % 6); flips > 0; flips--)
                stream[rng() % stream.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        }
        std::size_t fileLength = rng() % 30000;
        const std::size_t spans[] = {
            OUTPUT_BUF_SIZE, fileLength + 5000 + rng() % 3000, fileLength + 4100, fileLength + rng() % 100};
        std::size_t span = spans[rng() % 4];
        Bytes expected(span, 0xEE);
        bool expectedOk = reference.expand(stream, expected, fileLength);
        bool ok = false;
        Bytes actual = run(stream, static_cast<int>(fileLength), fileLength, &ok, 0xEE, span);
        ASSERT_EQ(ok, expectedOk) << "round " << round;
        if (ok) {
            ASSERT_TRUE(std::equal(actual.begin(), actual.end(), expected.begin())) << "round " << round;
        }
    }
}

}  // namespace
