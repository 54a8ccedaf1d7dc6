// The view listing and its assembler: every file lists and assembles back
// to its bytes, each cel's rows are its pixels as kro-render draws them, a
// person's edits make a view the renderer draws as edited, and every
// problem of a listing is a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>

#include "art.h"
#include "fixture_game.h"
#include "game_writer.h"
#include "kro_runner.h"
#include "large_game.h"
#include "png_reader.h"
#include "view/view_assembler.h"
#include "view/view_listing.h"
#include "view/view_render.h"
#include "view/view_write.h"

namespace {

using gw::Bytes;

// The places of a view's cels, in the order of the file.
std::vector<std::size_t> celPlaces(const Bytes& view)
{
    std::vector<std::size_t> places;
    for (std::size_t n = 0; n < view[2]; n++) {
        const std::size_t loop = view[5 + 2 * n] | view[6 + 2 * n] << 8;
        for (std::size_t c = 0; c < view[loop]; c++)
            places.push_back(loop + (view[loop + 1 + 2 * c] | view[loop + 2 + 2 * c] << 8));
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

// The listing's rows of each cel that has them, as decodeCel draws the
// cel in its home loop (as stored): . for transparent.
void expectRowsAreThePixels(const Bytes& view, const std::string& listing, const std::string& what)
{
    const std::vector<std::size_t> places = celPlaces(view);
    std::istringstream lines(listing);
    std::string line;
    std::size_t cel = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("cel ", 0) != 0)
            continue;
        const std::size_t place = places.at(cel++);
        if (line.size() > 6 && line.compare(line.size() - 6, 6, " bytes") == 0)
            continue;
        bool damaged = false;
        const CelGrid grid = decodeCel(view.data(), view.size(), place, (view[place + 2] >> 4) & 7, damaged);
        EXPECT_FALSE(damaged) << what;
        for (int y = 0; y < grid.h && grid.w > 0; y++) {
            std::getline(lines, line);
            std::string drawn;
            for (int x = 0; x < grid.w; x++) {
                const std::uint8_t p = grid.pixels[static_cast<std::size_t>(y * grid.w + x)];
                drawn += p == TRANSPARENT ? '.' : "0123456789ABCDEF"[p];
            }
            std::erase_if(line, [](char c) { return c == '\'' || c == '|'; });
            EXPECT_EQ(line, drawn) << what << ": the cel at " << place << ", row " << y;
        }
    }
    EXPECT_EQ(cel, places.size()) << what << "\n" << listing;
}

// Listed and assembled back: the same bytes.
void expectRoundTrip(const Bytes& view, const std::string& what, bool structured = false)
{
    const ViewListing listing = listView(view, "VIEW.3");
    ASSERT_TRUE(isViewListing(listing.text)) << what;
    const AssembledView back = assembleView(listing.text, nullptr);
    if (!back.problems.empty()) {
        ADD_FAILURE() << what << ": line " << back.problems.front().line << ": " << back.problems.front().reason << "\n"
                      << listing.text;
        return;
    }
    EXPECT_TRUE(back.bytes == view) << what << "\n" << listing.text;
    if (structured) {
        EXPECT_EQ(listing.text.find("\nbytes "), std::string::npos) << what << "\n" << listing.text;
        expectRowsAreThePixels(view, listing.text, what);
    }
}

// A view the product's writer makes from a seed: loops of cels, some
// loops showing another's cels mirrored, now and then a description.
ViewData randomView(std::uint32_t seed)
{
    std::mt19937 draw(seed);
    ViewData view;
    view.first = static_cast<std::uint8_t>(1 + draw() % 2);
    if (draw() % 3 == 0)
        view.description = "A thing of seed " + std::to_string(seed) + ", \"quoted\"\n";
    const int loops = 1 + static_cast<int>(draw() % 5);
    for (int n = 0; n < loops; n++) {
        ViewLoop loop;
        if (n > 0 && draw() % 3 == 0) {
            loop.sameAs = static_cast<int>(draw() % static_cast<unsigned>(n));
            while (view.loops[static_cast<std::size_t>(loop.sameAs)].sameAs >= 0)
                loop.sameAs = view.loops[static_cast<std::size_t>(loop.sameAs)].sameAs;
        } else {
            for (int c = static_cast<int>(draw() % 4); c > 0; c--) {
                ViewCel cel;
                cel.width = static_cast<int>(draw() % 40);
                cel.height = static_cast<int>(draw() % 30);
                cel.third = static_cast<std::uint8_t>(draw() % 16 | (draw() % 2 ? 0x80 | n << 4 : 0));
                for (int i = cel.width * cel.height; i > 0; i--)
                    cel.pixels.push_back(draw() % 3 == 0 ? CEL_CLEAR : static_cast<std::uint8_t>(draw() % 4));
                loop.cels.push_back(std::move(cel));
            }
        }
        view.loops.push_back(std::move(loop));
    }
    return view;
}

TEST(ViewListing, EveryViewComesBackByteForByte)
{
    // The product's writer, the demo's and the fixture game's views: said
    // in loops and cels, every cel's rows its pixels.
    for (std::uint32_t seed = 0; seed < 60; seed++)
        expectRoundTrip(writeView(randomView(seed)), "the writer's view " + std::to_string(seed), true);
    for (const auto& [name, bytes] : gw::fixtureGame().extracted)
        if (name.rfind("VIEW/", 0) == 0)
            expectRoundTrip(bytes, "the fixture game's " + name, true);
    // The test-side writer's views, whose rows are coded in runs of any
    // length, transparent ones stored at the end too: rows all the same.
    for (std::uint32_t seed = 0; seed < 60; seed++)
        expectRoundTrip(gw::makeView(seed, 1 + static_cast<int>(seed % 9)), "makeView " + std::to_string(seed), true);
    // Random bytes, and views with a byte changed here and there.
    std::mt19937 draw(12);
    for (int n = 0; n < 400; n++) {
        Bytes bytes(draw() % 200);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(n % 2 ? draw() : draw() % 12);
        expectRoundTrip(bytes, "random bytes " + std::to_string(n));
        Bytes view = writeView(randomView(1000 + static_cast<std::uint32_t>(n)));
        for (int k = 0; k < 3 && !view.empty(); k++)
            view[draw() % view.size()] = static_cast<std::uint8_t>(draw());
        expectRoundTrip(view, "a damaged view " + std::to_string(n));
    }
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"a header cut short", gw::hex("01 01 02 00")},
        {"no loops", gw::hex("01 01 00 00 00")},
        {"a loop past the end", gw::hex("01 01 01 00 00 40 00")},
        {"bytes between and after the parts", gw::hex("01 01 01 00 00 08 00 EE 01 04 00 99 01 01 00 11 00 77 77")},
        {"a run of no pixels", gw::hex("01 01 01 00 00 07 00 01 03 00 02 01 00 10 20 00")},
        {"a run past the width", gw::hex("01 01 01 00 00 07 00 01 03 00 02 01 00 13 00")},
        {"rows cut by the end", gw::hex("01 01 01 00 00 07 00 01 03 00 02 02 00 12")},
        {"a cel shared by two loops", gw::hex("01 01 02 00 00 09 00 0E 00 01 03 00 01 01 00 01 FE FF 00")},
        {"cels out of their order", gw::hex("01 01 01 00 00 07 00 02 08 00 05 00 01 01 00 00 01 01 00 00")},
        {"a description without its end", gw::hex("01 01 00 05 00 41 42")},
        {"a description in the middle", gw::hex("01 01 01 0B 00 07 00 01 03 00 00 41 00")},
        {"a cel of no width", gw::hex("01 01 01 00 00 07 00 01 03 00 00 02 00 00 00")},
        {"a cel of no width with runs", gw::hex("01 01 01 00 00 07 00 01 03 00 00 01 00 11 00")},
        {"a loop the same as a later one", gw::hex("01 01 02 00 00 09 00 09 00 00")},
    };
    for (const auto& [what, bytes] : cases)
        expectRoundTrip(bytes, what);
}

TEST(ViewListing, TheBenchmarkGamesViews)
{
    kt::TempDir dir;
    gw::writeFiles(dir.path, bench::largeGame(256));
    ASSERT_EQ(kt::runKro(dir.path, {"-v", "ALL"}).status, 0);
    int views = 0;
    for (auto& [name, bytes] : kt::readTree(dir.path / "VIEW")) {
        expectRoundTrip(bytes, name, true);
        views++;
    }
    EXPECT_EQ(views, 250);
}

TEST(ViewListing, TheLinesAPersonReads)
{
    const Bytes view = gw::hex("01 01 02 15 00 09 00 09 00"  // two loops at one place, a description at 21
                               "01 03 00"                    // loop 0: a cel at 3
                               "05 02 80 13 12 00 31 02 00"  // 5 x 2, transparent 0, home 0, mirrored
                               "41 20 6B 65 79 00");         // "A key"
    const ViewListing listing = listView(view, "VIEW.3");
    EXPECT_EQ(listing.text,
        "// VIEW.3: 2 loops, 1 cel, 27 bytes\n"
        "view 1 1\n"
        "loop 0\n"
        "cel 5x2 transparent 0 home 0 mirrored\n"
        "111'11\n"  // two runs of colour 1 where one would do
        "3..|..\n"  // two transparent pixels stored after the 3
        "loop 1 same as 0\n"
        "description \"A key\"\n");
    EXPECT_FALSE(listing.damaged);

    // A person's edits: a pixel changed, a loop and a cel added, another
    // description; blanks and comments as a person writes them. The rows
    // are coded the usual way and the offsets counted again.
    std::string edited = listing.text;
    edited.replace(edited.find("111'11"), 6, "  1C111   // a new pixel");
    edited.replace(edited.find("description \"A key\""), 19,
        "loop 2 // a new one\ncel 2x1 transparent 5\n5E\ndescription \"A small key // not a comment\"");
    const AssembledView back = assembleView(edited, nullptr);
    ASSERT_EQ(back.problems.size(), 0u) << (back.problems.empty() ? "" : back.problems.front().reason);
    const Bytes expected = gw::hex("01 01 03 21 00 0B 00 0B 00 18 00"  // three loops, the description at 33
                                   "01 03 00"                          // loop 0
                                   "05 02 80 11 C1 13 00 31 02 00"     // the changed row, coded the usual way
                                   "01 03 00 02 01 05 51 E1 00"        // loop 2: its cel, 5 transparent
                                   "41 20 73 6D 61 6C 6C 20 6B 65 79 20 2F 2F 20 6E 6F 74 20 61 20 63 6F 6D 6D 65 "
                                   "6E 74 00");
    EXPECT_TRUE(back.bytes == expected);
    // Drawn as edited: loop 1 the mirror of loop 0, loop 2 its cel.
    const ViewSheet sheet = renderView(back.bytes.data(), back.bytes.size());
    EXPECT_FALSE(sheet.damaged);
    ASSERT_EQ(sheet.width, 5);
    EXPECT_EQ(sheet.pixels[1], 12) << "the new pixel";
    EXPECT_EQ(sheet.pixels[3 * 5 + 3], 12) << "mirrored in loop 1";
    EXPECT_EQ(sheet.pixels[6 * 5 + 0], TRANSPARENT);
    EXPECT_EQ(sheet.pixels[6 * 5 + 1], 14);
}

TEST(ViewListing, EveryProblemIsALine)
{
    const std::string listing = "// VIEW.3: a listing with problems\n"
                                "view 1 256\n"
                                "loop 0\n"
                                "cel 3x2 transparent 16\n"
                                "cel 300x2 transparent 1\n"
                                "cel 3x2 transparent 1 home 7\n"
                                "1234\n"
                                "1G1\n"
                                "cel 2x2 transparent 0 home 8 sideways\n"
                                "loop many\n"
                                "cel 2x3 transparent 0\n"
                                "11\n"
                                "loop 1\n"
                                "description unquoted\n"
                                "bytes 00 XY\n"
                                "draw\n"
                                "cel transparent 0\n"
                                "cel transparent 0 image \"door.png\"\n"
                                "cel 2x2 transparent 0 sideways\n";
    const AssembledView back = assembleView(listing, nullptr);
    EXPECT_TRUE(back.bytes.empty()) << "nothing written";
    std::vector<std::string> got;
    for (const listing::Problem& problem : back.problems)
        got.push_back(std::to_string(problem.line) + ": " + problem.reason);
    const std::vector<std::string> expected = {
        "2: a byte 256 is out of range 0-255",
        "4: a transparent colour 16 is out of range 0-15",
        "5: a width 300 is out of range 0-255",
        "7: a row of 4 pixels; the cel is 3 wide",
        "8: a row's pixel is 0-9, A-F or ., not \"G\"",
        "9: a home loop 8 is out of range 0-7",
        "10: expected a loop number, not \"many\"",
        "11: the cel has 2 rows fewer than its height",
        "14: expected the description in quotes",
        "15: expected a byte in hexadecimal, 00 to FF, not \"XY\"",
        "16: unknown line \"draw\"",
        "17: a cel's line gives its size, WIDTHxHEIGHT, or an image",
        "18: a cel from an image (door.png) needs the listing's folder",
        "19: unknown word \"sideways\" in a cel's line",
    };
    EXPECT_EQ(got, expected);
    // Rows of another width, and a view that cannot be laid out.
    const AssembledView rows = assembleView("// VIEW.1: x\nview 1 1\nloop 0\ncel 3x1 transparent 0\n12\n", nullptr);
    ASSERT_EQ(rows.problems.size(), 1u);
    EXPECT_EQ(rows.problems[0].line, 5);
    EXPECT_EQ(rows.problems[0].reason, "a row of 2 pixels; the cel is 3 wide");
    const AssembledView gap = assembleView("// VIEW.1: x\nview 1 1\nloop 1\n", nullptr);
    ASSERT_EQ(gap.problems.size(), 1u);
    EXPECT_EQ(gap.problems[0].reason, "loop 0 is missing");
}

TEST(ViewListing, KroRenderListsAndAssemblesViews)
{
    // -l follows the TYPE.N name; the listing assembles back, also renamed.
    kt::TempDir dir;
    const Bytes view = gw::spriteView(gw::TORCH, true);
    gw::writeFiles(dir.path, {{"VIEW/VIEW.4", view}});
    kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-l", "VIEW/VIEW.4"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Rendering VIEW/VIEW.4... Done.\n");
    gw::Files files = kt::readTree(dir.path);
    const std::string listing = kt::text(files["VIEW/VIEW.4.txt"]);
    EXPECT_EQ(listing, listView(view, "VIEW.4").text);
    gw::writeFiles(dir.path, {{"TORCH.txt", files["VIEW/VIEW.4.txt"]}});
    result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "TORCH.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(kt::readTree(dir.path)["TORCH"] == view);

    // A new loop whose cel is an image beside the listing: opaque pixels
    // of the palette, one a little off it, fully transparent ones, and the
    // cel's transparent colour.
    kt::writeRgbaPng((dir.path / "VIEW" / "flame.png").string(), 3, 2, [](int x, int y) -> std::array<std::uint8_t, 4> {
        if (y == 0)
            return x == 1 ? std::array<std::uint8_t, 4>{0xFF, 0xFF, 0x55, 0xFF} : std::array<std::uint8_t, 4>{};
        return x == 0 ? std::array<std::uint8_t, 4>{0xF0, 0x50, 0x50, 0xFF}  // near light red, 12
            : x == 1  ? std::array<std::uint8_t, 4>{0x00, 0xAA, 0xAA, 0xFF}  // cyan, 3: the cel's transparent colour
                      : std::array<std::uint8_t, 4>{0xAA, 0x00, 0x00, 0xFF};  // red, 4
    });
    std::string edited = listing;
    edited += "loop 2\ncel transparent 3 image \"flame.png\"\n";
    gw::writeFiles(dir.path, {{"VIEW/VIEW.4.txt", gw::bytesOf(edited)}});
    result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "VIEW/VIEW.4.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "kro-render: VIEW/VIEW.4.txt: 1 pixels outside the 16 colours took the nearest one\n");
    const Bytes made = kt::readTree(dir.path)["VIEW/VIEW.4"];
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made[2], 3) << "three loops";
    // kro-render -v draws the new loop as the image is.
    result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-v", "-n", "VIEW/VIEW.4"});
    EXPECT_EQ(result.status, 0) << result.err;
    kt::PngImage sheet;
    ASSERT_TRUE(kt::readPng((dir.path / "VIEW" / "VIEW.4.cels.png").string(), sheet));
    const ViewSheet drawn = renderView(made.data(), made.size());
    ASSERT_EQ(sheet.width, drawn.width);
    const int band = drawn.height - 2;  // the last band, 2 rows high
    auto at = [&](int x, int y) { return sheet.indices[static_cast<std::size_t>((band + y) * sheet.width + x)]; };
    EXPECT_EQ(at(0, 0), TRANSPARENT);
    EXPECT_EQ(at(1, 0), 14);
    EXPECT_EQ(at(2, 0), TRANSPARENT);
    EXPECT_EQ(at(0, 1), 12);
    EXPECT_EQ(at(1, 1), TRANSPARENT) << "the cel's transparent colour";
    EXPECT_EQ(at(2, 1), 4);

    // Problems: every one a FILE:LINE: reason line, nothing written; an
    // image named outside the listing's folder is not read.
    gw::writeFiles(dir.path,
        {{"BAD.txt",
            gw::bytesOf("// VIEW.9: broken\nview 1 1\nloop 0\n"
                        "cel 2x1 transparent 0\n123\n"
                        "cel transparent 0 image \"../secret.png\"\n"
                        "cel 2x2 transparent 0 image \"VIEW/flame.png\"\n"
                        "cel transparent 0 image \"missing.png\"\n")}});
    result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "BAD.txt"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Rendering BAD.txt... Error.\n");
    EXPECT_EQ(result.err,
        "kro-render: BAD.txt:5: a row of 3 pixels; the cel is 2 wide\n"
        "kro-render: BAD.txt:6: ../secret.png: a cel's image is named from the listing's folder, without ..\n"
        "kro-render: BAD.txt:7: VIEW/flame.png: an image of 3 x 2 pixels for a cel of 2 x 2\n"
        "kro-render: BAD.txt:8: missing.png: cannot be read: No such file or directory\n");
    EXPECT_EQ(kt::readTree(dir.path).count("BAD"), 0u);
}

}  // namespace
