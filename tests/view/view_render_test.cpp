// The view renderer against the test vectors and its layout rules.
#include <gtest/gtest.h>

#include <chrono>

#include "game_writer.h"
#include "image/png_writer.h"
#include "kro_runner.h"
#include "png_reader.h"
#include "view/view_render.h"

namespace {

// A sheet as rows of "0".."9", "a".."f" and "." for transparent, blank-separated.
std::vector<std::string> picture(const ViewSheet& sheet)
{
    std::vector<std::string> rows;
    for (int y = 0; y < sheet.height; y++) {
        std::string row;
        for (int x = 0; x < sheet.width; x++) {
            std::uint8_t p = sheet.pixels[static_cast<std::size_t>(y * sheet.width + x)];
            row += (x ? " " : "");
            row += p == TRANSPARENT ? '.' : "0123456789abcdef"[p];
        }
        rows.push_back(row);
    }
    return rows;
}

ViewSheet render(const gw::Bytes& bytes) { return renderView(bytes.data(), bytes.size()); }

const char* const V1 =
    "01 01 02 00 00 09 00 09 00  02 05 00 0E 00  03 02 8F 41 12 00 21 F1 00  01 03 00 51 00 01 00 61 00";

TEST(ViewRender, Vectors)
{
    struct Case {
        const char* id;
        gw::Bytes bytes;
        std::vector<std::string> sheet;
        bool damaged;
    };
    gw::Bytes v1b = gw::hex(V1);
    v1b[0x10] = 0x9F;
    const Case cases[] = {
        {"V1", gw::hex(V1), {". . . . 5", "4 1 1 . .", "2 . . . 6", ". . . . .", ". . . . 5", "1 1 4 . .", ". . 2 . 6"},
            false},
        {"V1b", v1b, {". . . . 5", "1 1 4 . .", ". . 2 . 6", ". . . . .", ". . . . 5", "4 1 1 . .", "2 . . . 6"},
            false},
        {"V2", gw::hex("01 01 02 00 00 09 00 40 00 01 03 00 02 02 00 13 00 21"), {"1 1", "2 .", ". ."}, true},
        {"V3", gw::hex("01 01 00 00 00"), {"."}, false},
        {"shorter than its header", gw::hex("01 01 02 00"), {"."}, true},
        // Loop 0: a 1x1 and a 2x3 cel; loop 1: one 1x2 cel. Bottom-aligned bands.
        {"cels stand on the bottom of their band",
            gw::hex("01 01 02 00 00 09 00 1C 00  02 05 00 0A 00  01 01 00 31 00  02 03 00 22 00 22 00 11 00  01 03 "
                    "00 01 02 00 41 00 41 00"),
            {". . 2 2", ". . 2 2", "3 . 1 .", ". . . .", "4 . . .", "4 . . ."}, false},
        {"a run in the transparent colour and a short row",
            gw::hex("01 01 01 00 00 07 00  01 03 00  03 01 05 51 12 00"), {". 1 1"}, false},
        // Cels without pixels are read like any other.
        {"a cel 0 wide with a run past its width", gw::hex("01 01 01 00 00 07 00  01 03 00  00 02 00 11 00 00"), {"."},
            true},
        {"a cel 0 wide whose rows run out of data", gw::hex("01 01 01 00 00 07 00  01 03 00  00 02 00"), {"."}, true},
        {"a cel 0 high reads no rows", gw::hex("01 01 01 00 00 07 00  01 03 00  03 00 00"), {"."}, false},
        {"a cel 0 wide beside one with pixels",
            gw::hex("01 01 01 00 00 07 00  02 05 00 0A 00  01 01 00 31 00  00 01 00 11 00"), {"3 ."}, true},
    };
    for (const Case& c : cases) {
        ViewSheet sheet = render(c.bytes);
        EXPECT_EQ(picture(sheet), c.sheet) << c.id;
        EXPECT_EQ(sheet.damaged, c.damaged) << c.id;
        EXPECT_FALSE(sheet.tooLarge);
    }
}

TEST(ViewRender, OneCelAsEachLoopDrawsIt)
{
    gw::Bytes v1 = gw::hex(V1);
    bool damaged = false;
    CelGrid home = decodeCel(v1.data(), v1.size(), 0x0E, 0, damaged);
    CelGrid other = decodeCel(v1.data(), v1.size(), 0x0E, 1, damaged);
    const std::uint8_t t = TRANSPARENT;
    EXPECT_EQ(home.w, 3);
    EXPECT_EQ(home.h, 2);
    EXPECT_EQ(home.pixels, (std::vector<std::uint8_t>{4, 1, 1, 2, t, t}));
    EXPECT_EQ(other.pixels, (std::vector<std::uint8_t>{1, 1, 4, t, t, 2}));
    EXPECT_FALSE(damaged);
    CelGrid cut = decodeCel(v1.data(), 0x13, 0x0E, 0, damaged);
    EXPECT_TRUE(damaged) << "rows that run out of data";
    EXPECT_EQ(cut.pixels, (std::vector<std::uint8_t>{4, 1, 1, t, t, t}));
}

TEST(ViewRender, MirroredShortRowIsPaddedOnTheLeft)
{
    // One cel 3 wide whose row gives 1 pixel, in loop 1 of two shared loops.
    gw::Bytes view = gw::hex("01 01 02 00 00 09 00 09 00  01 03 00  03 01 80 21 00");
    EXPECT_EQ(picture(render(view)), (std::vector<std::string>{"2 . .", ". . .", ". . 2"}));
}

TEST(ViewRender, OffsetsPastSixtyFourKilobytesAreDamage)
{
    // The cel offset FFFF added to the loop offset 9 lies past any file.
    gw::Bytes view = gw::hex("01 01 01 00 00 07 00  01 FF FF");
    ViewSheet sheet = render(view);
    EXPECT_TRUE(sheet.damaged);
    EXPECT_EQ(picture(sheet), std::vector<std::string>{"."});
}

TEST(ViewRender, HugeSheetsAreRefused)
{
    // 255 loops sharing one header of 255 cels sharing one 255 x 255 cel.
    gw::Bytes view = {0x01, 0x01, 0xFF, 0x00, 0x00};
    const std::uint16_t loop = static_cast<std::uint16_t>(5 + 2 * 255);
    for (int i = 0; i < 255; i++)
        view.insert(view.end(), {static_cast<std::uint8_t>(loop), static_cast<std::uint8_t>(loop >> 8)});
    view.push_back(0xFF);
    for (int j = 0; j < 255; j++)
        view.insert(view.end(), {0x01, 0x02});  // all at loop + 0x201
    view.resize(loop + 0x201, 0);
    view.insert(view.end(), {0xFF, 0xFF, 0x00, 0x00});
    ViewSheet sheet = render(view);
    EXPECT_TRUE(sheet.tooLarge);
    EXPECT_TRUE(sheet.pixels.empty());
}

// A 16-bit little-endian value.
void put16(gw::Bytes& bytes, std::size_t at, std::size_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

TEST(ViewRender, CelsThatNeverEndCostBoundedWork)
{
    // A bound on the work, not a benchmark: reading such cel data once per
    // loop took minutes. Each case must end in seconds however slow the build.
    using Clock = std::chrono::steady_clock;

    // 255 loops sharing one header of 255 cels that share one 2 x 2 cel whose
    // first row never ends, in 64 KiB.
    gw::Bytes shared(65536, 0x11);
    shared[2] = 255;
    const std::size_t loop = 5 + 2 * 255;
    for (std::size_t i = 0; i < 255; i++)
        put16(shared, 5 + 2 * i, loop);
    shared[loop] = 255;
    const std::size_t cel = loop + 1 + 2 * 255;
    for (std::size_t j = 0; j < 255; j++)
        put16(shared, loop + 1 + 2 * j, cel - loop);
    shared[cel] = 2;
    shared[cel + 1] = 2;
    shared[cel + 2] = 0;
    auto start = Clock::now();
    ViewSheet sheet = render(shared);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10.0);
    EXPECT_TRUE(sheet.damaged);
    ASSERT_EQ(sheet.width, 255 * 3 - 1);
    ASSERT_EQ(sheet.height, 255 * 3 - 1);
    // Every cel shows its first row, 1 1, and nothing below it.
    std::size_t ones = 0;
    for (std::uint8_t p : sheet.pixels)
        ones += p == 1;
    EXPECT_EQ(ones, 255u * 255u * 2u);
    EXPECT_EQ(sheet.pixels[0], 1);
    EXPECT_EQ(sheet.pixels[static_cast<std::size_t>(sheet.width)], TRANSPARENT);

    // 1 MiB: 127 loop headers of 255 cels each, every cel a distinct 1 x 1
    // one in a run of bytes that never ends a row.
    gw::Bytes distinct(1 << 20, 0x01);
    distinct[2] = 255;
    for (std::size_t i = 0; i < 255; i++) {
        std::size_t header = 515 + 511 * (i % 127);
        put16(distinct, 5 + 2 * i, header);
        distinct[header] = 255;
        for (std::size_t j = 0; j < 255; j++)
            put16(distinct, header + 1 + 2 * j, 65536 - header + 255 * (i % 127) + j);
    }
    start = Clock::now();
    sheet = render(distinct);
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10.0);
    EXPECT_TRUE(sheet.damaged);
    EXPECT_EQ(sheet.width, 255 * 2 - 1);
    EXPECT_EQ(sheet.pixels[0], 0) << "the first cel is read";
}

TEST(ViewRender, SheetReadBackFromPng)
{
    kt::TempDir dir;
    ViewSheet sheet = render(gw::hex(V1));
    for (bool wide : {false, true}) {
        std::string path = (dir.path / "sheet.png").string();
        ASSERT_TRUE(writePng(path, sheet.width, sheet.height, sheet.pixels.data(), true, wide));
        kt::PngImage image;
        ASSERT_TRUE(kt::readPng(path, image));
        EXPECT_EQ(image.width, wide ? 10 : 5);
        EXPECT_EQ(image.height, 7);
        EXPECT_EQ(image.colourType, 3);
        ASSERT_EQ(image.palette.size(), 17u);
        EXPECT_TRUE(image.palette[16].r == 0 && image.palette[16].g == 0 && image.palette[16].b == 0);
        std::vector<std::uint8_t> alpha(17, 255);
        alpha[16] = 0;
        EXPECT_EQ(image.alpha, alpha);
        EXPECT_FALSE(image.ancillary);
        bool same = true;
        for (int y = 0; y < image.height; y++)
            for (int x = 0; x < image.width; x++)
                same = same &&
                    image.indices[static_cast<std::size_t>(y * image.width + x)] ==
                        sheet.pixels[static_cast<std::size_t>(y * 5 + (wide ? x / 2 : x))];
        EXPECT_TRUE(same);
    }
}

}  // namespace
