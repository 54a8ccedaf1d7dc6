// Drawings made into pictures: pixel-exact on both screens for pictures the
// project draws, noise and shapes with soft edges; the size on pictures of
// lines and fills; kro-render -c on PNG files and its errors.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>

#include "fixture_game.h"
#include "game_writer.h"
#include "image/png_writer.h"
#include "kro_runner.h"
#include "picture/picture_import.h"
#include "picture/picture_listing.h"
#include "png_reader.h"

namespace {

using gw::Bytes;

PictureScreens drawn(const Bytes& picture)
{
    PictureScreens screens;
    renderPicture(picture.data(), picture.size(), screens);
    return screens;
}

// Imported from the screens: exact, and drawn again, the same screens.
Bytes expectExact(const PictureScreens& screens, const std::string& what)
{
    const ImportedPicture picture = importPicture(screens.visScreen, screens.priScreen);
    EXPECT_TRUE(picture.exact) << what;
    const PictureScreens again = drawn(picture.bytes);
    EXPECT_TRUE(again.visScreen == screens.visScreen && again.priScreen == screens.priScreen) << what;
    return picture.bytes;
}

TEST(PictureImport, PixelExactOnEveryKindOfImage)
{
    for (std::uint32_t seed = 0; seed < 6; seed++)
        expectExact(drawn(gw::makePicture(seed, 3000)), "the writer's picture " + std::to_string(seed));
    for (const auto& [name, bytes] : gw::fixtureGame().extracted)
        if (name.rfind("PICTURE/", 0) == 0)
            expectExact(drawn(bytes), "the fixture game's " + name);
    // Noise, the worst case: every pixel a region of its own.
    std::mt19937 draw(5);
    PictureScreens noise;
    for (std::uint8_t& p : noise.visScreen)
        p = static_cast<std::uint8_t>(draw() % 16);
    for (std::uint8_t& p : noise.priScreen)
        p = static_cast<std::uint8_t>(draw() % 16);
    expectExact(noise, "noise");
    // One colour everywhere, and the screens as a picture starts them.
    PictureScreens flat;
    flat.visScreen.fill(2);
    flat.priScreen.fill(4);
    EXPECT_EQ(expectExact(flat, "one colour").size(), 6u) << "F0 02 F8 x y FF: one fill";
    PictureScreens empty;
    empty.visScreen.fill(15);
    empty.priScreen.fill(4);
    EXPECT_TRUE(expectExact(empty, "nothing drawn") == gw::hex("FF"));
}

TEST(PictureImport, PicturesOfLinesAndFillsAtMostTwiceTheirBytes)
{
    // The fixture game's three scenes (lines and fills on both screens, one
    // with a round brush and splattered bushes, one of lines that end on
    // other lines): each at most twice its bytes.
    std::size_t fixture = 0;
    for (const auto& [name, bytes] : gw::fixtureGame().extracted)
        if (name.rfind("PICTURE/", 0) == 0) {
            fixture++;
            EXPECT_LE(expectExact(drawn(bytes), name).size(), 2 * bytes.size()) << name;
        }
    EXPECT_EQ(fixture, 3u);
    // The demo's rooms, drawn with lines and fills alone: each.
    const gw::Files demo = kt::readTree(KRO_DEMO_DIR);
    kt::TempDir dir;
    gw::writeFiles(dir.path, demo);
    ASSERT_EQ(kt::runKro(dir.path, {"-p", "ALL"}).status, 0);
    std::size_t before = 0;
    std::size_t after = 0;
    for (auto& [name, bytes] : kt::readTree(dir.path / "PICTURE")) {
        const Bytes imported = expectExact(drawn(bytes), name);
        before += bytes.size();
        after += imported.size();
        EXPECT_LE(imported.size(), 2 * bytes.size()) << name;
    }
    EXPECT_GT(before, 0u);
    EXPECT_LE(after, 2 * before);
}

// An RGB PNG of width x height from a colour for each pixel.
void writeRgbPng(
    const std::filesystem::path& path, int width, int height, const std::function<PaletteColour(int, int)>& colour)
{
    ASSERT_TRUE(kt::writeRgbaPng(path.string(), width, height, [&](int x, int y) {
        const PaletteColour c = colour(x, y);
        return std::array<std::uint8_t, 4>{c.r, c.g, c.b, 0xFF};
    }));
}

TEST(PictureImport, KroRenderMakesPicturesOfDrawings)
{
    // kro-render's own PNGs of a picture, at either scale, with the
    // priority screen beside them: the picture made draws the same PNGs.
    const Bytes picture = gw::makePicture(3, 2500);
    for (bool native : {false, true}) {
        SCOPED_TRACE(native ? "native scale" : "kro-render's scale");
        kt::TempDir dir;
        gw::writeFiles(dir.path, {{"PICTURE.3", picture}});
        std::vector<std::string> args = {"-p", "PICTURE.3"};
        if (native)
            args.insert(args.begin() + 1, "-n");
        ASSERT_EQ(kt::runProgram(KRO_RENDER_BINARY, dir.path, args).status, 0);
        gw::Files first = kt::readTree(dir.path);
        std::filesystem::remove(dir.path / "PICTURE.3");
        const kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "PICTURE.3.vis.png"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "Rendering PICTURE.3.vis.png... Done.\n");
        ASSERT_EQ(kt::runProgram(KRO_RENDER_BINARY, dir.path, args).status, 0);
        gw::Files second = kt::readTree(dir.path);
        EXPECT_TRUE(second["PICTURE.3.vis.png"] == first["PICTURE.3.vis.png"]);
        EXPECT_TRUE(second["PICTURE.3.pri.png"] == first["PICTURE.3.pri.png"]);
    }

    // A drawing of soft edges: each pixel takes the nearest colour, counted
    // on standard error; no priority image: the priority screen as a
    // picture starts it.
    kt::TempDir dir;
    writeRgbPng(dir.path / "ROOM.png", 160, 168, [](int x, int y) {
        const int d = (x - 80) * (x - 80) + (y - 84) * (y - 84);
        if (d < 1500)
            return PaletteColour{0xAA, 0x00, 0x00};
        if (d < 1700)
            return PaletteColour{0xD0, 0x80, 0x80};  // the edge between red and white
        return PaletteColour{0xFF, 0xFF, 0xFF};
    });
    kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "ROOM.png"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("kro-render: ROOM.png: "), std::string::npos);
    EXPECT_NE(result.err.find(" pixels outside the 16 colours took the nearest one\n"), std::string::npos);
    const PictureScreens room = drawn(kt::readTree(dir.path)["ROOM"]);
    EXPECT_EQ(room.visScreen[84 * 160 + 80], 4) << "red in the middle";
    EXPECT_EQ(room.visScreen[0], 15);
    EXPECT_EQ(room.priScreen[84 * 160 + 80], 4) << "no priority image";

    // Noise on both screens: drawn exactly, but larger than a record holds,
    // which is said.
    std::mt19937 noise(8);
    writeRgbPng(dir.path / "NOISE.vis.png", 160, 168, [&](int, int) { return egaPalette[noise() % 16]; });
    writeRgbPng(dir.path / "NOISE.pri.png", 160, 168, [&](int, int) { return egaPalette[noise() % 16]; });
    result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "NOISE.vis.png"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("more than a volume record holds (65535): kro-pack refuses it"), std::string::npos);
    EXPECT_GT(kt::readTree(dir.path)["NOISE"].size(), 65535u);

    // Errors: another size, and a file that is no PNG; nothing written.
    writeRgbPng(dir.path / "SMALL.png", 100, 100, [](int, int) { return PaletteColour{0, 0, 0}; });
    gw::writeFiles(dir.path, {{"BROKEN.png", gw::bytesOf("not a png")}});
    result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "SMALL.png", "BROKEN.png"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
        "kro-render: SMALL.png: an image of 100 x 100 pixels: a picture's is 160 x 168, or 320 x 168 "
        "as kro-render draws it\n"
        "kro-render: BROKEN.png: not a PNG image that can be read\n");
    EXPECT_EQ(kt::readTree(dir.path).count("SMALL") + kt::readTree(dir.path).count("BROKEN"), 0u);
}

}  // namespace
