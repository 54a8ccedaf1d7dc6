// kro-render's command line: texts, statuses, outputs, and the whole demo.
#include <gtest/gtest.h>

#include "demo_game.h"
#include "game_writer.h"
#include "kro_runner.h"
#include "png_reader.h"

namespace {

// Printed whole on standard output, with status 2, when the arguments are wrong.
const std::string USAGE = "Usage: kro-render -p [-n] picturefile...\n"
                          "       kro-render -v [-n] viewfile...\n";

// Runs the program inside the temporary folder, so the tests pass short relative names and find
// the same names in its messages.
kt::RunResult render(const kt::TempDir& dir, const std::vector<std::string>& args)
{
    return kt::runProgram(KRO_RENDER_BINARY, dir.path, args);
}

TEST(RenderCommandLine, UsageAndFailures)
{
    kt::TempDir dir;
    // BIG is 1048577 bytes, one more than 1 MiB. The name ending in a slash makes a folder, which
    // exists but cannot be read as a file.
    gw::writeFiles(dir.path,
        {{"P", gw::hex("F0 01 F6 01 01 03 01 FF")}, {"V", gw::hex("01 01 00 00 00")}, {"BIG", gw::Bytes(1048577, 0xFF)},
            {"D/", {}}});
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    // The options must be given separately, so -pn is a usage error. A file that fails sets status
    // 1 but does not keep the next from being rendered. Names with the program's own output
    // endings are passed over without a word and without counting as failures.
    const Case cases[] = {
        {{}, USAGE, 2},
        {{"-p"}, USAGE, 2},
        {{"-p", "-n"}, USAGE, 2},
        {{"-x", "P"}, USAGE, 2},
        {{"-pn", "P"}, USAGE, 2},
        {{"-p", "missing"}, "Rendering missing... Error: cannot read missing\n", 1},
        {{"-p", "D"}, "Rendering D... Error: cannot read D\n", 1},
        {{"-p", "BIG"}, "Rendering BIG... Error: BIG is too large\n", 1},
        {{"-p", "missing", "P"}, "Rendering missing... Error: cannot read missing\nRendering P... Done.\n", 1},
        {{"-v", "-n", "V", "V.cels.png"}, "Rendering V... Done.\n", 0},
        {{"-p", "P.vis.png"}, "", 0},
    };
    // The cases share one folder, so images written by one case are still there for the next.
    for (const Case& c : cases) {
        kt::RunResult result = render(dir, c.args);
        EXPECT_EQ(result.out, c.out) << c.args.size();
        EXPECT_EQ(result.status, c.status);
        // Errors are part of the progress line on standard output, and standard error stays empty.
        EXPECT_EQ(result.err, "");
    }
}

TEST(RenderCommandLine, OutputsBesideTheInputsAtBothScales)
{
    kt::TempDir dir;
    gw::writeFiles(dir.path,
        {{"PICTURE/PICTURE.5", gw::hex("F0 01 F6 01 01 03 01 FF")},
            {"VIEW/VIEW.1", gw::hex("01 01 02 00 00 09 00 40 00 01 03 00 02 02 00 13 00 21")}});
    // Without -n the image is twice as wide. The line from (1,1) to (3,1) then covers columns 2 to
    // 7 of row 1, so column 2 is blue and column 8 still white.
    kt::RunResult result = render(dir, {"-p", "PICTURE/PICTURE.5"});
    EXPECT_EQ(result.out, "Rendering PICTURE/PICTURE.5... Done.\n");
    kt::PngImage image;
    ASSERT_TRUE(kt::readPng((dir.path / "PICTURE/PICTURE.5.vis.png").string(), image));
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.indices[1 * 320 + 2], 1);
    EXPECT_EQ(image.indices[1 * 320 + 8], 15);
    ASSERT_TRUE(kt::readPng((dir.path / "PICTURE/PICTURE.5.pri.png").string(), image));
    // The picture sets no priority, so the second image holds the background value 4 throughout.
    EXPECT_EQ(std::count(image.indices.begin(), image.indices.end(), 4), 320 * 168);

    // The view names two loops, but the second offset, 40, lies beyond its 18 bytes. In the first
    // loop's cel a run of 3 is wider than the 2 columns, and the data stops in the second row. The
    // image is still written, and damage like this leaves the status at 0.
    result = render(dir, {"-v", "-n", "VIEW/VIEW.1"});
    EXPECT_EQ(result.out, "Rendering VIEW/VIEW.1... Done (damaged view data).\n");
    EXPECT_EQ(result.status, 0);
    ASSERT_TRUE(kt::readPng((dir.path / "VIEW/VIEW.1.cels.png").string(), image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 3);
    // The run is cut to two pixels of colour 1. After the pixel of colour 2 the places without
    // data hold 16, an index outside the sixteen colours.
    EXPECT_EQ(image.indices, (std::vector<std::uint8_t>{1, 1, 2, 16, 16, 16}));
}

TEST(RenderCommandLine, AFolderInTheOutputsPlace)
{
    kt::TempDir dir;
    gw::writeFiles(dir.path, {{"P", gw::hex("FF")}, {"P.vis.png/", {}}, {"Q", gw::hex("FF")}, {"Q.pri.png/", {}}});
    kt::RunResult result = render(dir, {"-p", "P", "Q"});
    EXPECT_EQ(
        result.out, "Rendering P... Error: cannot write P.vis.png\nRendering Q... Error: cannot write Q.pri.png\n");
    EXPECT_EQ(result.status, 1);
    gw::Files tree = kt::readTree(dir.path);
    EXPECT_EQ(tree.count("P.pri.png"), 0u) << "the priority file is not attempted after the visual one failed";
    // The two inputs, the two folders and Q.vis.png, which was written before Q's priority file
    // failed and is kept.
    EXPECT_EQ(tree.size(), 5u) << "no partial or temporary file";
}

TEST(RenderCommandLine, EveryFileOfTheDemo)
{
    kt::TempDir dir;
    gw::DemoGame demo = gw::demoGame();
    gw::writeFiles(dir.path, demo.files);
    // Extraction has to come first, since it creates the PICTURE and VIEW files that are rendered
    // below.
    ASSERT_EQ(kt::runKro(dir.path, {"-a"}).status, 0);
    std::vector<std::string> pictures = {"-p"};
    std::vector<std::string> views = {"-v"};
    std::string picturesOut;
    std::string viewsOut;
    // Arguments and expected lines are collected in one pass, so both have the same order. Other
    // extracted files are left out.
    for (const auto& [name, bytes] : demo.extracted) {
        if (name.rfind("PICTURE/", 0) == 0) {
            pictures.push_back(name);
            picturesOut += "Rendering " + name + "... Done.\n";
        } else if (name.rfind("VIEW/", 0) == 0) {
            views.push_back(name);
            viewsOut += "Rendering " + name + "... Done.\n";
        }
    }
    kt::RunResult result = render(dir, pictures);
    EXPECT_EQ(result.out, picturesOut);
    EXPECT_EQ(result.status, 0);
    result = render(dir, views);
    EXPECT_EQ(result.out, viewsOut);
    EXPECT_EQ(result.status, 0);
    // Again over the folder's whole contents, earlier images included.
    std::vector<std::string> again = {"-p"};
    // The folder now holds the images of the first run as well, and their names match the prefix
    // too. The output must still equal the first one, so the images are skipped and the pictures
    // are rendered over their earlier results.
    for (const auto& [name, bytes] : kt::readTree(dir.path))
        if (name.rfind("PICTURE/PICTURE.", 0) == 0)
            again.push_back(name);
    EXPECT_EQ(render(dir, again).out, picturesOut);
}

}  // namespace
