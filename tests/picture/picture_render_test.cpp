// The picture renderer against the test vectors, on the screens and on the
// PNG files read back through libpng.
#include <gtest/gtest.h>

#include <functional>

#include "game_writer.h"
#include "image/png_writer.h"
#include "kro_runner.h"
#include "picture/picture_render.h"
#include "png_reader.h"

namespace {

// Each test feeds picture command bytes to renderPicture and compares the two screens it fills,
// visual and priority, with screens built independently here. The expected side starts from a
// blank screen, 15 for visual and 4 for priority, and paints coloured pixel lists over it in
// order, so a later list wins where two overlap. One test compares in memory, one writes the
// screens as PNG files and reads them back, and one checks textured pen plots against a bit table.
// A single PictureScreens serves a whole loop, so a render that left pixels of the previous
// picture behind would show up as a difference.
struct Px {
    int x;
    int y;
};
using Pixels = std::vector<Px>;

// Visits each screen pixel once, row by row, so the result holds no duplicates and no coordinate
// outside the screen, which expected() relies on.
Pixels where(const std::function<bool(int, int)>& pick)
{
    Pixels out;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++)
            if (pick(x, y))
                out.push_back({x, y});
    return out;
}
// Both ends are included, and the arguments are two x bounds and then two y bounds, not two corner
// points. block(9, 11, 8, 12) is 3 wide and 5 high. Bounds given in reverse order pick nothing.
Pixels block(int x1, int x2, int y1, int y2)
{
    return where([=](int x, int y) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; });
}
Pixels row(int x1, int x2, int y) { return block(x1, x2, y, y); }
Pixels column(int x, int y1, int y2) { return block(x, x, y1, y2); }
Pixels all() { return block(0, 159, 0, 167); }
// Keeps the parts in order and does not remove duplicates. A pixel that two parts share is just
// painted twice in the same colour.
Pixels join(std::initializer_list<Pixels> parts)
{
    Pixels out;
    for (const Pixels& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct Paint {
    int colour;
    Pixels pixels;
};

// One picture and its expected result. The bytes are hex text for gw::hex, and an empty paint list
// means that screen must stay wholly at its start value.
struct Vector {
    const char* id;
    const char* bytes;
    std::vector<Paint> visual;    // pixels that differ from 15, painted in order
    std::vector<Paint> priority;  // pixels that differ from 4
};

// Writes without a bounds check, so hand-written pixels must lie inside the screen. Pixel (5, 7)
// lands at index 7 * 160 + 5 = 1125.
Screen expected(std::uint8_t start, const std::vector<Paint>& paints)
{
    Screen screen;
    screen.fill(start);
    for (const Paint& paint : paints)
        for (Px p : paint.pixels)
            screen[static_cast<std::size_t>(p.y * SCREEN_WIDTH + p.x)] = static_cast<std::uint8_t>(paint.colour);
    return screen;
}

// The table is data for both vector tests, so a new entry is checked in memory and through PNG
// without further code. Visual and priority are listed separately because a picture can draw on
// one and leave the other alone: P16 fills only priority, P18 neither.
std::vector<Vector> vectors()
{
    // In F7 lines each byte is a step, x in the high nibble and y in the low, with 8 as the sign.
    // P9 goes from (10, 10) by 22 to (12, 12), then by A0 to (10, 12). In P38, D0 steps 5 left
    // from x 2, and the line is expected to run to the right edge, 159. P27 and P28 differ only in
    // the texture's lowest bit and expect the same pixels. P37 ends inside a command and P40 has
    // bytes after FF; neither may draw anything extra.
    return {
        {"P1", "FF", {}, {}},
        {"P2", "F0 01 F9 00 FA 05 07 FF", {{1, {{5, 7}}}}, {}},
        {"P3", "F0 01 F6 05 07 FF", {{1, {{5, 7}}}}, {}},
        {"P4", "F0 04 F6 02 03 06 03 FF", {{4, row(2, 6, 3)}}, {}},
        {"P5", "F0 02 F2 09 F6 00 00 03 00 FF", {{2, row(0, 3, 0)}}, {{9, row(0, 3, 0)}}},
        {"P6", "F0 00 F6 00 00 04 02 FF", {{0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}}}, {}},
        {"P7", "F0 00 F6 04 02 00 00 FF", {{0, {{4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}}}, {}},
        {"P8", "F0 0C F6 00 00 02 06 FF", {{12, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}}}}, {}},
        {"P9", "F0 01 F7 0A 0A 22 A0 FF", {{1, {{10, 10}, {11, 11}, {12, 12}, {11, 12}, {10, 12}}}}, {}},
        {"P10", "F0 01 F7 0A 0A 0B FF", {{1, column(10, 7, 10)}}, {}},
        {"P11", "F0 01 F4 05 05 08 09 0A FF", {{1, join({column(5, 5, 8), row(6, 9, 8), column(9, 9, 10)})}}, {}},
        {"P12", "F0 01 F5 05 05 08 09 FF", {{1, join({row(5, 8, 5), column(8, 6, 9)})}}, {}},
        {"P13", "F0 01 F8 00 00 FF", {{1, all()}}, {}},
        {"P14", "F0 01 F2 05 F8 10 10 FF", {{1, all()}}, {{5, all()}}},
        {"P15", "F0 0F F2 05 F8 10 10 FF", {}, {}},
        {"P16", "F2 03 F8 00 00 FF", {}, {{3, all()}}},
        {"P17", "F2 04 F8 00 00 FF", {}, {}},
        {"P18", "F3 F1 F8 00 00 FF", {}, {}},
        {"P19", "F0 00 F6 00 05 9F 05 F0 01 F8 00 00 FF", {{0, row(0, 159, 5)}, {1, block(0, 159, 0, 4)}}, {}},
        {"P20", "F0 00 F6 00 00 9F 9F F0 02 F8 9F 00 FF",
            {{0, where([](int x, int y) { return x == y; })}, {2, where([](int x, int y) { return x > y; })}}, {}},
        {"P21", "F0 01 F9 12 FA 0A 0A FF", {{1, block(9, 11, 8, 12)}}, {}},
        {"P22", "F0 01 F9 02 FA 0A 0A FF", {{1, join({{{10, 8}}, block(9, 11, 9, 11), {{10, 12}}})}}, {}},
        {"P23", "F0 01 F9 01 FA 0A 0A FF", {{1, {{9, 10}, {10, 10}}}}, {}},
        {"P24", "F0 01 F9 11 FA 0A 0A FF", {{1, block(9, 10, 9, 11)}}, {}},
        {"P25", "F0 01 F9 12 FA 00 00 FF", {{1, block(0, 2, 0, 4)}}, {}},
        {"P26", "F0 01 F9 12 FA 9F A7 FF", {{1, block(158, 159, 163, 167)}}, {}},
        {"P27", "F0 01 F9 32 FA 10 0A 0A FF", {{1, {{9, 9}, {9, 10}, {11, 11}}}}, {}},
        {"P28", "F0 01 F9 32 FA 11 0A 0A FF", {{1, {{9, 9}, {9, 10}, {11, 11}}}}, {}},
        {"P29", "F0 01 F9 22 FA 4A 0A 0A FF", {{1, {{9, 9}, {9, 10}, {11, 10}, {10, 12}}}}, {}},
        {"P30", "F0 01 F9 20 FA 00 05 05 04 06 06 FF", {{1, {{6, 6}}}}, {}},
        {"P31", "F0 01 F9 27 FA 4A 50 50 FF",
            {{1,
                {{80, 73}, {80, 74}, {77, 75}, {81, 75}, {77, 76}, {77, 77}, {76, 78}, {79, 78}, {76, 79}, {78, 79},
                    {82, 79}, {78, 80}, {83, 80}, {78, 81}, {83, 81}, {81, 82}, {79, 83}, {78, 84}, {80, 84}, {77, 85},
                    {80, 85}, {79, 86}, {81, 86}}}},
            {}},
        {"P32", "F0 01 F9 37 FA EF 50 50 FF",
            {{1,
                {{76, 74}, {78, 74}, {77, 75}, {80, 75}, {80, 76}, {76, 77}, {82, 77}, {77, 78}, {79, 78}, {80, 79},
                    {76, 80}, {79, 80}, {82, 80}, {77, 81}, {82, 81}, {80, 82}, {82, 82}, {76, 83}, {79, 83}, {82, 83},
                    {76, 84}, {80, 84}, {82, 84}, {80, 85}, {78, 86}, {81, 86}, {78, 87}, {80, 87}}}},
            {}},
        {"P33", "F0 01 FB F6 01 01 FF", {{1, {{1, 1}}}}, {}},
        {"P34", "F0 01 05 F6 01 01 02 01 FF", {{1, {{1, 1}, {2, 1}}}}, {}},
        {"P35", "F0 01 F6 01 01 FB 02 02 FF", {{1, {{1, 1}}}}, {}},
        {"P36", "F2 0F F6 01 01 FF", {}, {{15, {{1, 1}}}}},
        {"P37", "F0 01 F6 01", {}, {}},
        {"P38", "F0 01 F7 02 05 D0 FF", {{1, row(2, 159, 5)}}, {}},
        {"P39", "F0 01 F6 C8 05 C8 09 FF", {{1, column(159, 5, 9)}}, {}},
        {"P40", "F0 01 F6 01 01 03 01 FF 05 05", {{1, row(1, 3, 1)}}, {}},
    };
}

// Only feeds the failure message. Two screens can have equal counts and still differ in where the
// pixels are, so it can't replace the comparison.
std::size_t changed(const Screen& screen, std::uint8_t start)
{
    return static_cast<std::size_t>(
        std::count_if(screen.begin(), screen.end(), [&](std::uint8_t v) { return v != start; }));
}

TEST(PictureRender, VectorsOnTheScreens)
{
    PictureScreens screens;
    for (const Vector& v : vectors()) {
        gw::Bytes bytes = gw::hex(v.bytes);
        // The length goes along with the data because FF does not close every vector: P37 stops
        // after the first coordinate of a line.
        renderPicture(bytes.data(), bytes.size(), screens);
        Screen visual = expected(15, v.visual);
        Screen priority = expected(4, v.priority);
        // Comparing inside EXPECT_TRUE keeps the screen contents out of the output; the vector's
        // id and the two counts of changed pixels are printed instead.
        EXPECT_TRUE(screens.visScreen == visual) << v.id << ": visual differs in " << changed(screens.visScreen, 15)
                                                 << " / " << changed(visual, 15) << " pixels";
        EXPECT_TRUE(screens.priScreen == priority) << v.id << ": priority differs";
    }
    // P20: the counts given with the vector, as a check of the table itself.
    gw::Bytes p20 = gw::hex("F0 00 F6 00 00 9F 9F F0 02 F8 9F 00 FF");
    renderPicture(p20.data(), p20.size(), screens);
    // Right of the diagonal, row y has 159 - y pixels, and 159 + 158 + ... + 0 = 12720.
    EXPECT_EQ(std::count(screens.visScreen.begin(), screens.visScreen.end(), 2), 12720);
    // The rest of the screen: 160 * 168 = 26880, less 160 on the diagonal and 12720 filled, leaves
    // 14000.
    EXPECT_EQ(std::count(screens.visScreen.begin(), screens.visScreen.end(), 15), 14000);
}

TEST(PictureRender, VectorsReadBackFromPng)
{
    kt::TempDir dir;
    PictureScreens screens;
    for (const Vector& v : vectors()) {
        gw::Bytes bytes = gw::hex(v.bytes);
        renderPicture(bytes.data(), bytes.size(), screens);
        // Four files per vector, each screen in both widths.
        for (bool wide : {false, true}) {
            for (const Screen* screen : {&screens.visScreen, &screens.priScreen}) {
                // The same path is used every time, so each image must be read back before the
                // next one overwrites it.
                std::string path = (dir.path / "screen.png").string();
                ASSERT_TRUE(writePng(path, SCREEN_WIDTH, SCREEN_HEIGHT, screen->data(), false, wide));
                kt::PngImage image;
                ASSERT_TRUE(kt::readPng(path, image)) << v.id;
                // Wide doubles the columns only; the height stays 168 in both forms.
                EXPECT_EQ(image.width, wide ? 320 : 160);
                EXPECT_EQ(image.height, 168);
                EXPECT_EQ(image.bitDepth, 4) << "16 colours in 4 bits";
                // In PNG, colour type 3 means the pixels are palette indices, which is what lets
                // the test compare them directly with the screen's colour numbers.
                EXPECT_EQ(image.colourType, 3);
                EXPECT_EQ(image.interlace, 0);
                // An ASSERT, because the loop below indexes 16 entries and would read past a
                // shorter palette.
                ASSERT_EQ(image.palette.size(), 16u);
                for (std::size_t i = 0; i < 16; i++)
                    EXPECT_TRUE(image.palette[i].r == egaPalette[i].r && image.palette[i].g == egaPalette[i].g &&
                        image.palette[i].b == egaPalette[i].b);
                EXPECT_TRUE(image.alpha.empty()) << "no transparency on a picture screen";
                EXPECT_FALSE(image.ancillary);
                // Collects the whole image into one flag, so a broken image gives one failure
                // naming the vector instead of one for each pixel.
                bool same = true;
                // In a wide image two neighbouring columns come from one screen pixel: x 6 and x 7
                // both read screen column 3. In a native image x is used as it is.
                for (int y = 0; y < 168; y++)
                    for (int x = 0; x < image.width; x++)
                        same = same &&
                            image.indices[static_cast<std::size_t>(y * image.width + x)] ==
                                (*screen)[static_cast<std::size_t>(y * 160 + (wide ? x / 2 : x))];
                EXPECT_TRUE(same) << v.id << (wide ? " wide" : " native");
            }
        }
    }
}

// Renders one textured plot per texture number and walks the bit pattern alongside it, expecting
// colour 1 where the bit is set and the untouched 15 elsewhere.
TEST(PictureRender, SplatterAgreesWithTheTableForm)
{
    // The 255-bit pattern and the start of each texture number, the form in
    // which the AGI documentation gives the splatter: an independent check.
    static const std::uint8_t splatterBits[32] = {0x20, 0x94, 0x02, 0x24, 0x90, 0x82, 0xA4, 0xA2, 0x82, 0x09, 0x0A,
        0x22, 0x12, 0x10, 0x42, 0x14, 0x91, 0x4A, 0x91, 0x11, 0x08, 0x12, 0x25, 0x10, 0x22, 0xA8, 0x14, 0x24, 0x00,
        0x50, 0x24, 0x04};
    // Indexed by the texture number halved, so textures 2 and 3 share an entry. The values are bit
    // positions, not byte offsets: 0x18 is bit 24, the top bit of byte 3. Each must stay at or
    // below 254 for the wrap below to work.
    static const std::uint8_t splatterStart[120] = {0x00, 0x18, 0x30, 0xC4, 0xDC, 0x65, 0xEB, 0x48, 0x60, 0xBD, 0x89,
        0x04, 0x0A, 0xF4, 0x7D, 0x6D, 0x85, 0xB0, 0x8E, 0x95, 0x1F, 0x22, 0x0D, 0xDF, 0x2A, 0x78, 0xD5, 0x73, 0x1C,
        0xB4, 0x40, 0xA1, 0xB9, 0x3C, 0xCA, 0x58, 0x92, 0x34, 0xCC, 0xCE, 0xD7, 0x42, 0x90, 0x0F, 0x8B, 0x7F, 0x32,
        0xED, 0x5C, 0x9D, 0xC8, 0x99, 0xAD, 0x4E, 0x56, 0xA6, 0xF7, 0x68, 0xB7, 0x25, 0x82, 0x37, 0x3A, 0x51, 0x69,
        0x26, 0x38, 0x52, 0x9E, 0x9A, 0x4F, 0xA7, 0x43, 0x10, 0x80, 0xEE, 0x3D, 0x59, 0x35, 0xCF, 0x79, 0x74, 0xB5,
        0xA2, 0xB1, 0x96, 0x23, 0xE0, 0xBE, 0x05, 0xF5, 0x6E, 0x19, 0xC5, 0x66, 0x49, 0xF0, 0xD1, 0x54, 0xA9, 0x70,
        0x4B, 0xA4, 0xE2, 0xE6, 0xE5, 0xAB, 0xE4, 0xD2, 0xAA, 0x4C, 0xE3, 0x06, 0x6F, 0xC6, 0x4A, 0x75, 0xA3, 0x97,
        0xE1};
    PictureScreens screens;
    // The table has 120 entries, so 0xEF, halved to 119, is the last texture it can answer for.
    for (int texture = 0; texture < 0xF0; texture++) {
        // A size-7 rectangle: 120 pixels in row-major order at (76..83, 73..87).
        gw::Bytes bytes = {0xF0, 0x01, 0xF9, 0x37, 0xFA, static_cast<std::uint8_t>(texture), 0x50, 0x50, 0xFF};
        renderPicture(bytes.data(), bytes.size(), screens);
        int position = splatterStart[texture >> 1];
        bool same = true;
        for (int r = 0; r < 15; r++)
            for (int c = 0; c < 8; c++) {
                // Bits are read from the top of each byte down. For texture 0, position 2 is the
                // third bit of 0x20, which is set, so the third pixel of the first row, (78, 73),
                // must be drawn.
                bool bit = (splatterBits[position / 8] >> (7 - position % 8)) & 1;
                // The cycle is 255 bits long, so the last bit of the 32 bytes is not used. From a
                // start of 0xF7 (247) the first row reads bits 247 to 254 and the second begins
                // again at bit 0. Wrapping at 256 would shift every pixel after that.
                position = position == 254 ? 0 : position + 1;
                same = same && (screens.visScreen[static_cast<std::size_t>((73 + r) * 160 + 76 + c)] == 1) == bit;
            }
        EXPECT_TRUE(same) << "texture " << texture;
    }
}

}  // namespace
