// kro-render's command line: texts, statuses, outputs, and the whole demo.
#include <gtest/gtest.h>

#include <sstream>

#include "fixture_game.h"
#include "game_writer.h"
#include "kro_runner.h"
#include "midi_reader.h"
#include "png_reader.h"
#include "sanitizers.h"

namespace {

// Runs the kro-render binary in temporary folders and compares its standard output, standard
// error, exit status and the files it leaves with exact expectations. A test writes its inputs
// with gw::writeFiles, runs the program through render, and reads the results back with
// kt::readTree, kt::readPng or kt::readMidi. Runs that need a resource limit, the fault shim or a
// redirected stream call kt::runProgram directly with options. The expected statuses are 0 for
// success, damaged data included, 1 when a file or an output fails, and 2 for a wrong command
// line. Tests on the demo game run kro -a first, since kro-render works on the resource files
// which that step extracts.
const std::string USAGE = "Usage: kro-render -p [-n] FILE...    pictures: FILE.vis.png and FILE.pri.png\n"
                          "       kro-render -v [-n] FILE...    views: FILE.cels.png\n"
                          "       kro-render -l FILE...         FILE.txt: logic, PICTURE.N, VIEW.N, SOUND.N\n"
                          "       kro-render -s FILE...         sounds: FILE.mid\n"
                          "       kro-render -a FILE...         sounds: FILE.wav\n"
                          "       kro-render -c FILE...         FILE.txt, .png or .mid made into FILE\n"
                          "       kro-render -g DIR...          gallery: DIR/index.html, DIR/manifest.json\n"
                          "       kro-render -h | --help        this usage\n"
                          "       kro-render --version          the version\n"
                          "Options, in any order before the files: -n native scale (-p, -v);\n"
                          "-o DIR outputs into DIR; -j N up to N files at once (1 to 1024); -- ends them.\n";

// A wrong command line: what is wrong, then the usage.
std::string wrong(const std::string& what) { return "kro-render: " + what + "\n" + USAGE; }

// Names in args are relative to dir.path, so the expected texts can hold short names such as P
// instead of a temporary path that changes with each run.
kt::RunResult render(const kt::TempDir& dir, const std::vector<std::string>& args)
{
    return kt::runProgram(KRO_RENDER_BINARY, dir.path, args);
}

// One table drives a single folder from top to bottom. Files written by an earlier case are still
// there for the later ones, so moving a case can change what it meets.
TEST(RenderCommandLine, UsageAndFailures)
{
    kt::TempDir dir;
    // A name ending in a slash makes a folder, so D is an empty one. BIG has 1,048,577 bytes, one
    // more than the 1,048,576 allowed, and so tests the limit at its edge. The file -P exists to
    // show that a leading dash is read as an option unless -- comes first.
    gw::writeFiles(dir.path,
        {{"P", gw::hex("F0 01 F6 01 01 03 01 FF")}, {"V", gw::hex("01 01 00 00 00")}, {"BIG", gw::Bytes(1048577, 0xFF)},
            {"D/", {}}, {"-P", gw::hex("FF")}, {"L", gw::hex("02 00 00 00 00")}, {"S", gw::hex("FF FF")},
            {"VIEW.0", gw::hex("01 01 00 00 00")}, {"PICTURE.0", gw::hex("F0 01 F6 01 01 03 01 FF")},
            {"LOGIC.007", gw::hex("F0 01 FF")}});
    // Both texts are compared whole, so an empty string means that nothing may be printed on that
    // stream.
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    const std::string missing = "kro-render: cannot read missing: No such file or directory\n";
    // Names of outputs are passed over by their endings, not because the files exist: no case has
    // made L.txt or S.mid when they are given to -p, yet no "cannot read" line is expected. The
    // damaged view and sound cases expect status 0, so damage shows only in the Done text.
    const Case cases[] = {
        // Wrong command lines: what is wrong, then the usage, on standard error.
        {{}, "", wrong("no mode: one of -p, -v, -l, -s, -a, -c, -g is needed"), 2},
        {{"-p"}, "", wrong("no file given"), 2},
        {{"-p", "-n"}, "", wrong("no file given"), 2},
        {{"-x", "P"}, "", wrong("unknown option -x"), 2},
        {{"--bogus", "P"}, "", wrong("unknown option --bogus"), 2},
        {{"-pv", "P"}, "", wrong("-p and -v: one mode at a time"), 2},
        {{"-l", "-s", "L"}, "", wrong("-l and -s: one mode at a time"), 2},
        {{"-l", "-n", "L"}, "", wrong("-n is for -p and -v, not -l"), 2},
        {{"-s", "-n", "S"}, "", wrong("-n is for -p and -v, not -s"), 2},
        {{"-a", "-n", "S"}, "", wrong("-n is for -p and -v, not -a"), 2},
        {{"-gn", "D"}, "", wrong("-n is for -p and -v, not -g"), 2},
        {{"-g", "-o", "D", "D", "D"}, "", wrong("-o takes exactly one folder with -g"), 2},
        {{"-p", "-o"}, "", wrong("-o needs a folder"), 2},
        {{"-p", "-o", "P", "P"}, "", wrong("P is not a folder"), 2},
        {{"-n", "P"}, "", wrong("no mode: one of -p, -v, -l, -s, -a, -c, -g is needed"), 2},
        // Help and version on standard output.
        {{"-h"}, USAGE, "", 0},
        {{"--help", "-p"}, USAGE, "", 0},
        {{"--version"}, "kro-render 1.1.0\n", "", 0},
        // Options in any order, combined, and -- before a file that starts with a dash.
        {{"-pn", "P"}, "Rendering P... Done.\n", "", 0},
        {{"-n", "-p", "P"}, "Rendering P... Done.\n", "", 0},
        {{"-p", "--", "-P"}, "Rendering -P... Done.\n", "", 0},
        {{"-p", "-P"}, "", wrong("unknown option -P"), 2},
        // Per-file errors: Error. on the file's line, the reason on standard error.
        {{"-p", "missing"}, "Rendering missing... Error.\n", missing, 1},
        {{"-p", "D"}, "Rendering D... Error.\n", "kro-render: cannot read D: Is a directory\n", 1},
        {{"-p", "BIG"}, "Rendering BIG... Error.\n", "kro-render: BIG: larger than 1048576 bytes\n", 1},
        {{"-l", "BIG"}, "Rendering BIG... Error.\n", "kro-render: BIG: larger than 1048576 bytes\n", 1},
        {{"-p", "missing", "P"}, "Rendering missing... Error.\nRendering P... Done.\n", missing, 1},
        {{"-g", "missing"}, "Rendering missing... Error.\n", missing, 1},
        {{"-g", "P"}, "Rendering P... Error.\n", "kro-render: cannot read P: Not a directory\n", 1},
        // A folder to write into that is not there: no usage, the line was right.
        {{"-p", "-o", "missing", "P"}, "",
            "kro-render: the output folder missing does not exist: make it first (mkdir missing)\n", 1},
        // A gallery of a folder without resources says how to make them.
        {{"-g", "D"}, "Rendering D... Done.\n",
            "kro-render: D holds no LOGIC/, PICTURE/, VIEW/ or SOUND/ files: kro -a in the game's folder makes them\n",
            0},
        // A file named as a resource of another type is read as the mode's
        // type, with a line that says so; other names say nothing.
        {{"-p", "VIEW.0"}, "Rendering VIEW.0... Done.\n",
            "kro-render: VIEW.0: named as a VIEW resource, read as a PICTURE\n", 0},
        {{"-v", "PICTURE.0"}, "Rendering PICTURE.0... Done (damaged view data).\n",
            "kro-render: PICTURE.0: named as a PICTURE resource, read as a VIEW\n", 0},
        {{"-p", "LOGIC.007", "PICTURE.0"}, "Rendering LOGIC.007... Done.\nRendering PICTURE.0... Done.\n", "", 0},
        // The outputs of earlier runs are passed over without a line.
        {{"-v", "-n", "V", "V.cels.png"}, "Rendering V... Done.\n", "", 0},
        {{"-p", "P.vis.png", "L.txt", "S.mid", "S.wav"}, "", "", 0},
        {{"-a", "S", "S.wav"}, "Rendering S... Done (damaged sound data).\n", "", 0},
        {{"-l", "L.html", "index.html", "manifest.json"}, "", "", 0},
        // Last, as it writes the folder's gallery: "." shown with its slash.
        {{"-g", "."}, "Rendering ./... Done.\n",
            "kro-render: . holds no LOGIC/, PICTURE/, VIEW/ or SOUND/ files: kro -a in the game's folder makes them\n",
            0},
    };
    // The usage is held to 80 columns so that it does not wrap on a common terminal. The loop
    // measures the USAGE constant, and the -h case below ties that constant to what the program
    // prints.
    std::istringstream lines(USAGE);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
    for (const Case& c : cases) {
        // The joined arguments go into the trace, since a failed comparison in this loop would not
        // otherwise tell which row it came from.
        std::string line;
        for (const std::string& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        kt::RunResult result = render(dir, c.args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST(RenderCommandLine, OutputsIntoAFolder)
{
    kt::TempDir dir;
    // The code is the single byte 00, which lists as return(); and gives the "1 bytes of code, 0
    // messages" header expected below.
    const gw::Bytes logic = gw::makeLogic(gw::hex("00"), {});
    gw::writeFiles(dir.path, {{"LOGIC/LOGIC.3", logic}, {"out/", {}}});
    kt::RunResult result = render(dir, {"-l", "-o", "out", "LOGIC/LOGIC.3"});
    EXPECT_EQ(result.out, "Rendering LOGIC/LOGIC.3... Done.\n");
    gw::Files tree = kt::readTree(dir.path);
    // This must stop the test on failure: tree[...] on an absent name would insert an empty entry,
    // and the next check would then report a wrong text instead of an absent file.
    ASSERT_EQ(tree.count("out/LOGIC.3.txt"), 1u);
    EXPECT_EQ(kt::text(tree["out/LOGIC.3.txt"]), "// LOGIC.3: 1 bytes of code, 0 messages (plain)\nreturn();\n\n");
    // With -o the input's own folder is dropped from the output path, LOGIC/LOGIC.3 becoming
    // out/LOGIC.3.txt, and nothing may appear beside the input.
    EXPECT_EQ(tree.count("LOGIC/LOGIC.3.txt"), 0u);
}

TEST(RenderCommandLine, OutputsBesideTheInputsAtBothScales)
{
    kt::TempDir dir;
    // The picture sets visual colour 1 and draws a line from (1,1) to (3,1). The view has 18 bytes
    // and two loops: the first starts at byte 9, the second claims offset 0x40, which is 64 and
    // past the end. The first loop's cel is 2 by 2; its first row holds a run of three pixels, one
    // too many, and its second row a single pixel before the data ends.
    gw::writeFiles(dir.path,
        {{"PICTURE/PICTURE.5", gw::hex("F0 01 F6 01 01 03 01 FF")},
            {"VIEW/VIEW.1", gw::hex("01 01 02 00 00 09 00 40 00 01 03 00 02 02 00 13 00 21")}});
    kt::RunResult result = render(dir, {"-p", "PICTURE/PICTURE.5"});
    EXPECT_EQ(result.out, "Rendering PICTURE/PICTURE.5... Done.\n");
    kt::PngImage image;
    ASSERT_TRUE(kt::readPng((dir.path / "PICTURE/PICTURE.5.vis.png").string(), image));
    // Without -n a picture's 160 columns are doubled to 320, while its rows are not.
    EXPECT_EQ(image.width, 320);
    // Index 1 * 320 + 2 is row 1, column 2, the left half of picture pixel 1, where the line
    // starts.
    EXPECT_EQ(image.indices[1 * 320 + 2], 1);
    // Column 8 belongs to picture pixel 4, just past the line's end at pixel 3 (columns 6 and 7),
    // so it keeps the background colour 15.
    EXPECT_EQ(image.indices[1 * 320 + 8], 15);
    ASSERT_TRUE(kt::readPng((dir.path / "PICTURE/PICTURE.5.pri.png").string(), image));
    // The picture never turns priority drawing on, so all 320 * 168 = 53,760 pixels keep the
    // initial priority 4.
    EXPECT_EQ(std::count(image.indices.begin(), image.indices.end(), 4), 320 * 168);

    result = render(dir, {"-v", "-n", "VIEW/VIEW.1"});
    EXPECT_EQ(result.out, "Rendering VIEW/VIEW.1... Done (damaged view data).\n");
    // Damaged data is drawn as far as it goes and does not count as a failure.
    EXPECT_EQ(result.status, 0);
    ASSERT_TRUE(kt::readPng((dir.path / "VIEW/VIEW.1.cels.png").string(), image));
    // With -n the cel keeps its own width of 2, without the doubling.
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 3);
    // The overlong run is cut at the cel's width, giving 1, 1. The second row has one pixel of
    // colour 2 and then no data. Places without a drawn pixel hold 16, an index outside the
    // sixteen colours 0 to 15, so they cannot be mistaken for black.
    EXPECT_EQ(image.indices, (std::vector<std::uint8_t>{1, 1, 2, 16, 16, 16}));
}

TEST(RenderCommandLine, AFolderInTheOutputsPlace)
{
    kt::TempDir dir;
    // P is blocked at its first output and Q at its second, so both writes of a picture are seen
    // to fail.
    gw::writeFiles(dir.path, {{"P", gw::hex("FF")}, {"P.vis.png/", {}}, {"Q", gw::hex("FF")}, {"Q.pri.png/", {}}});
    kt::RunResult result = render(dir, {"-p", "P", "Q"});
    EXPECT_EQ(result.out, "Rendering P... Error.\nRendering Q... Error.\n");
    EXPECT_EQ(result.err,
        "kro-render: cannot write P.vis.png: Is a directory\nkro-render: cannot write Q.pri.png: Is a directory\n");
    EXPECT_EQ(result.status, 1);
    gw::Files tree = kt::readTree(dir.path);
    EXPECT_EQ(tree.count("P.pri.png"), 0u) << "the priority file is not attempted after the visual one failed";
    // The five entries are P, Q, the two folders and Q.vis.png. Folders count in the tree, and Q's
    // visual image stays although its priority image failed.
    EXPECT_EQ(tree.size(), 5u) << "no partial or temporary file";
}

// Each case starts from a fresh folder and must end with status 1 and with nothing in the folder
// but the input.
TEST(RenderCommandLine, FailuresThatMustNotHide)
{
    const gw::Bytes picture = gw::hex("F0 01 F6 01 01 03 01 FF");
    struct Case {
        const char* name;
        kt::RunOptions options;
        std::string out;
        std::string err;
    };
    // Writing to /dev/full fails with "No space left on device" on Linux. In that case standard
    // output goes to the device, so the captured text is empty.
    const Case cases[] = {
        // The limit's signal at its default, as in (ulimit -f 0; kro-render ...).
        {"a file size limit", {.fileSizeLimit = 0}, "Rendering P... Error.\n",
            "kro-render: cannot write P.vis.png: File too large\n"},
        // One by one, nothing is drawn once the first text cannot be shown.
        {"standard output that cannot be written", {.stdoutFile = "/dev/full"}, "",
            "kro-render: cannot write standard output: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kt::TempDir dir;
        gw::writeFiles(dir.path, {{"P", picture}});
        // One thread makes the order certain: the "Rendering P..." text is tried before any
        // drawing starts. With more threads an image might already be written by then.
        kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-p", "-j", "1", "P"}, c.options);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 1);
        // Comparing the whole tree also catches partial images and temporary files, whatever their
        // names.
        EXPECT_TRUE(kt::readTree(dir.path) == (gw::Files{{"P", picture}}));
    }
}

TEST(RenderCommandLine, ReplacingTheImagesOfALongName)
{
    // Names whose images still fit a file name, up to the longest: the
    // temporary name of a replaced image must fit as well.
    for (std::size_t length : {236u, 240u, 247u}) {
        SCOPED_TRACE(length);
        kt::TempDir dir;
        // At 247 characters the name plus the eight of .vis.png comes to 255, the longest file
        // name that common Linux file systems take. A temporary name made by adding to the image's
        // name would not fit.
        const std::string name(length, 'p');
        // The older images must exist beforehand, as this test is about replacing files and not
        // about creating them.
        gw::writeFiles(dir.path,
            {{name, gw::hex("FF")}, {name + ".vis.png", gw::bytesOf("older")},
                {name + ".pri.png", gw::bytesOf("older")}});
        kt::RunResult result = render(dir, {"-p", name});
        EXPECT_EQ(result.out, "Rendering " + name + "... Done.\n");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(kt::readTree(dir.path).size(), 3u) << "no temporary file";
        kt::PngImage image;
        // The text "older" is no PNG, so an image that can be read proves that the old file was
        // replaced.
        EXPECT_TRUE(kt::readPng((dir.path / (name + ".vis.png")).string(), image));
        EXPECT_TRUE(kt::readPng((dir.path / (name + ".pri.png")).string(), image));
    }
}

TEST(RenderCommandLine, OutOfMemoryFailsOneFile)
{
#ifdef KRO_SANITIZED
    GTEST_SKIP() << "the sanitizers' operator new cannot be replaced by the fault shim";
#endif
    // 100 loops sharing one header of 100 cels sharing one 20 x 20 cel: a
    // sheet of 2,099 x 2,099 pixels, more than operator new may give here.
    gw::Bytes big = {0x01, 0x01, 100, 0x00, 0x00};
    // The loop header starts after the 5 bytes of the view header and 100 loop offsets of two
    // bytes each: 5 + 200 = 205.
    const std::size_t loop = 5 + 2 * 100;
    // All the loop offsets are the same, written low byte first: 205 becomes CD 00. Sharing keeps
    // the file at 469 bytes, while the sheet still has to show 100 loops.
    for (int i = 0; i < 100; i++)
        big.insert(big.end(), {static_cast<std::uint8_t>(loop), static_cast<std::uint8_t>(loop >> 8)});
    big.push_back(100);
    // Cel offsets count from the loop header, not from the file's start: one count byte and 100
    // offsets of two bytes make 201, or C9 00.
    for (int j = 0; j < 100; j++)
        big.insert(big.end(), {0xC9, 0x00});  // the cel at loop + 201
    big.insert(big.end(), {20, 20, 0x00});
    // Each row is a run of 15 and a run of 5 pixels in colour 15, together the full width of 20,
    // then a zero that ends the row.
    for (int r = 0; r < 20; r++)
        big.insert(big.end(), {0xFF, 0xF5, 0x00});
    kt::TempDir dir;
    const gw::Bytes small = gw::hex("01 01 00 00 00");
    gw::writeFiles(dir.path, {{"BIG", big}, {"V", small}});
    // The sheet side is 100 * 20 pixels and 99 gaps of one, so 2,099, and the sheet has 4,405,801
    // pixels against a limit of 1,000,000. V comes after BIG in the same run to show that the
    // failed allocation ends only its own file.
    kt::RunResult result = kt::runProgram(
        KRO_RENDER_BINARY, dir.path, {"-v", "BIG", "V"}, {.env = {"KRO_TEST_NEW_LIMIT=1000000"}, .faultShim = true});
    EXPECT_EQ(result.out, "Rendering BIG... Error.\nRendering V... Done.\n");
    EXPECT_EQ(result.err, "kro-render: BIG: out of memory\n");
    EXPECT_EQ(result.status, 1);
    gw::Files tree = kt::readTree(dir.path);
    EXPECT_EQ(tree.count("BIG.cels.png"), 0u);
    EXPECT_EQ(tree.count("V.cels.png"), 1u);
    // Without the limit the same file renders.
    EXPECT_EQ(render(dir, {"-v", "BIG"}).out, "Rendering BIG... Done.\n");
}

TEST(RenderCommandLine, ManyThreadsPrintAndWriteWhatOneDoes)
{
    // Pictures with failures among them: a missing file, one too large, a
    // folder where an image goes. On any number of threads the texts, their
    // order, the status and every file are those of one by one.
    gw::Files files = {{"BIG", gw::Bytes(1048577, 0xFF)}, {"P7.vis.png/", {}}};
    std::vector<std::string> names;
    for (int n = 0; n < 12; n++) {
        std::string name = "P" + std::to_string(n);
        files[name] = gw::makePicture(static_cast<std::uint32_t>(300 + n), 500);
        names.push_back(name);
    }
    // The second position counts the first insertion, so the order becomes P0 P1 P2 missing P3 P4
    // BIG P5 and so on. The failures stand between good pictures, where a wrong order of the texts
    // would show.
    names.insert(names.begin() + 3, "missing");
    names.insert(names.begin() + 6, "BIG");
    std::string expected;
    gw::Files oneByOne;
    // The run with one thread must come first, as its texts and files become the reference for the
    // others.
    for (const char* jobs : {"1", "2", "7", "64"}) {
        SCOPED_TRACE(jobs);
        kt::TempDir dir;
        gw::writeFiles(dir.path, files);
        std::vector<std::string> args = {"-p", "-j", jobs};
        args.insert(args.end(), names.begin(), names.end());
        // Standard error merged into standard output: the order of both.
        kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, args, {.mergeErrors = true});
        EXPECT_EQ(result.status, 1);
        if (expected.empty()) {
            expected = result.out;
            oneByOne = kt::readTree(dir.path);
            // The reference itself is checked at one point: P7's error must come directly after
            // its own line and before P8's. Without this, runs that agree on a wrong order would
            // pass.
            EXPECT_NE(expected.find("Rendering P6... Done.\nRendering P7... Error.\nkro-render: cannot write "
                                    "P7.vis.png: Is a directory\nRendering P8"),
                std::string::npos);
            continue;
        }
        EXPECT_EQ(result.out, expected);
        EXPECT_TRUE(kt::readTree(dir.path) == oneByOne);
    }
}

TEST(RenderCommandLine, ManyThreadsReplacingOlderImages)
{
    // Every thread replaces older images at once, each through a temporary
    // name of its own, all of them held together while rename waits.
    kt::TempDir dir;
    gw::Files files;
    // There are as many threads as files, so that all the replacements can be under way at the
    // same moment.
    std::vector<std::string> args = {"-p", "-j", "100"};
    std::string out;
    for (int n = 0; n < 100; n++) {
        std::string name = "P" + std::to_string(n);
        files[name] = gw::hex("FF");
        files[name + ".vis.png"] = gw::bytesOf("older");
        files[name + ".pri.png"] = gw::bytesOf("older");
        args.push_back(name);
        out += "Rendering " + name + "... Done.\n";
    }
    gw::writeFiles(dir.path, files);
    // The wait of 300 ms in rename keeps the temporary files in place long enough to overlap. Two
    // threads that chose the same name would then collide, and an error or a leftover would show.
    kt::RunResult result =
        kt::runProgram(KRO_RENDER_BINARY, dir.path, args, {.env = {"KRO_TEST_RENAME_WAIT_MS=300"}, .faultShim = true});
    EXPECT_EQ(result.out, out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    gw::Files tree = kt::readTree(dir.path);
    // The 300 entries are 100 inputs and two images for each.
    EXPECT_EQ(tree.size(), 300u) << "no temporary file";
    EXPECT_NE(tree["P99.pri.png"], gw::bytesOf("older"));
}

TEST(RenderCommandLine, ThreadCounts)
{
    kt::TempDir dir;
    gw::writeFiles(dir.path, {{"V", gw::hex("01 01 00 00 00")}});
    // The number may be joined to -j or be the next argument. Whatever follows a bare -j is taken
    // as its value, even a file name, which is why the last case complains about V and not about a
    // number left out.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-v", "-j", "0", "V"}, "-j takes a number from 1 to 1024, not 0"},
        {{"-v", "-j", "2000", "V"}, "-j takes a number from 1 to 1024, not 2000"},
        {{"-v", "-j", "abc", "V"}, "-j takes a number from 1 to 1024, not abc"},
        {{"-v", "-j2x", "V"}, "-j takes a number from 1 to 1024, not 2x"},
        {{"-v", "-j"}, "-j needs a number from 1 to 1024"},
        {{"-v", "-n", "-j", "V"}, "-j takes a number from 1 to 1024, not V"},
    };
    for (const auto& [args, what] : cases) {
        kt::RunResult result = render(dir, args);
        EXPECT_EQ(result.err, wrong(what));
        EXPECT_EQ(result.status, 2);
    }
    // The upper bound itself is accepted, here in the joined form.
    EXPECT_EQ(render(dir, {"-v", "-j1024", "V"}).status, 0);
    EXPECT_EQ(render(dir, {"-v", "-j", "3", "-n", "V"}).out, "Rendering V... Done.\n");
    EXPECT_EQ(render(dir, {"-v", "-n", "-j", "3", "V"}).status, 0);
}

TEST(RenderCommandLine, EveryFileOfTheDemo)
{
    kt::TempDir dir;
    gw::FixtureGame demo = gw::fixtureGame();
    gw::writeFiles(dir.path, demo.files);
    // The test stops here on failure, since the inputs named below would not exist without the
    // extraction.
    ASSERT_EQ(kt::runKro(dir.path, {"-a"}).status, 0);
    std::vector<std::string> pictures = {"-p"};
    std::vector<std::string> views = {"-v"};
    std::string picturesOut;
    std::string viewsOut;
    // The arguments and the expected text are built in the same loop, so they agree in order
    // whatever the order of the map. rfind(prefix, 0) == 0 asks whether the name starts with the
    // prefix.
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
    // The folder now also holds the .vis.png and .pri.png files of the first run, and they go on
    // the command line too. The expected text is unchanged, as image names are passed over without
    // a line.
    for (const auto& [name, bytes] : kt::readTree(dir.path))
        if (name.rfind("PICTURE/PICTURE.", 0) == 0)
            again.push_back(name);
    EXPECT_EQ(render(dir, again).out, picturesOut);

    // Logics as listings and sounds as MIDI files that a strict reader takes.
    for (const char* mode : {"-l", "-s"}) {
        std::vector<std::string> args = {mode};
        std::string out;
        // The comparison goes through std::string so that it compares characters; two const char*
        // would be compared by address.
        std::string folder = mode == std::string("-l") ? "LOGIC/" : "SOUND/";
        for (const auto& [name, bytes] : demo.extracted)
            if (name.rfind(folder, 0) == 0) {
                args.push_back(name);
                out += "Rendering " + name + "... Done.\n";
            }
        result = render(dir, args);
        EXPECT_EQ(result.out, out);
        EXPECT_EQ(result.status, 0);
        gw::Files tree = kt::readTree(dir.path);
        // Starts at 1 because args[0] is the mode.
        for (std::size_t i = 1; i < args.size(); i++) {
            const std::string output = args[i] + (mode == std::string("-l") ? ".txt" : ".mid");
            ASSERT_EQ(tree.count(output), 1u) << output;
            if (mode == std::string("-s")) {
                kt::MidiFile midi;
                std::string error;
                EXPECT_TRUE(kt::readMidi(tree[output], midi, error)) << output << ": " << error;
            } else {
                // substr(6) drops "LOGIC/", since a listing's first line names the file without
                // its folder, as in "// LOGIC.3: ".
                EXPECT_EQ(kt::text(tree[output]).rfind("// " + args[i].substr(6) + ": ", 0), 0u);
            }
        }
    }
}

}  // namespace

namespace {

// This round trip holds -l and -c to each other: text that one writes and the other cannot read,
// or reads differently, changes the bytes.
TEST(RenderCommandLine, ListingsAssembledBack)
{
    // The demo's logics listed and assembled back: the same bytes as kro
    // extracted, on any number of threads, beside the listing or into -o.
    kt::TempDir dir;
    gw::FixtureGame demo = gw::fixtureGame();
    gw::writeFiles(dir.path, demo.files);
    ASSERT_EQ(kt::runKro(dir.path, {"-a"}).status, 0);
    std::vector<std::string> logics;
    for (const auto& [name, bytes] : demo.extracted)
        if (name.rfind("LOGIC/", 0) == 0)
            logics.push_back(name);
    std::vector<std::string> list = {"-l"};
    list.insert(list.end(), logics.begin(), logics.end());
    ASSERT_EQ(render(dir, list).status, 0);
    std::vector<std::string> listings;
    listings.reserve(logics.size());
    for (const std::string& name : logics)
        listings.push_back(name + ".txt");
    // The folder has to be made here, because kro-render refuses an -o folder that does not exist.
    std::filesystem::create_directory(dir.path / "out");
    // The second round finds the first round's files in out, so it also covers outputs that are
    // already there.
    for (const char* jobs : {"1", "4"}) {
        std::vector<std::string> args = {"-j", jobs, "-c", "-o", "out"};
        args.insert(args.end(), listings.begin(), listings.end());
        kt::RunResult result = render(dir, args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        gw::Files tree = kt::readTree(dir.path);
        // Assembling takes .txt off the name, so LOGIC/LOGIC.0.txt goes to out/LOGIC.0, and
        // substr(6) takes the folder off the expected name to match.
        for (const std::string& name : logics)
            EXPECT_TRUE(tree["out/" + name.substr(6)] == demo.extracted[name]) << name;
    }
    // Without -o the result goes to the listing's name less .txt, which is the extracted logic
    // file itself.
    std::vector<std::string> beside = {"-c"};
    beside.insert(beside.end(), listings.begin(), listings.end());
    ASSERT_EQ(render(dir, beside).status, 0);
    gw::Files tree = kt::readTree(dir.path);
    for (const std::string& name : logics)
        EXPECT_TRUE(tree[name] == demo.extracted[name]) << name;
}

TEST(RenderCommandLine, SoundsPlayedIntoWav)
{
    // The demo's tune and fanfare: 4.0 and 1.4 seconds of 16-bit samples,
    // on any number of threads, into -o.
    kt::TempDir dir;
    gw::FixtureGame demo = gw::fixtureGame();
    gw::writeFiles(dir.path, demo.files);
    ASSERT_EQ(kt::runKro(dir.path, {"-a"}).status, 0);
    std::filesystem::create_directory(dir.path / "out");
    for (const char* jobs : {"1", "2"}) {
        kt::RunResult result = render(dir, {"-j", jobs, "-a", "-o", "out", "SOUND/SOUND.0", "SOUND/SOUND.1"});
        EXPECT_EQ(result.out, "Rendering SOUND/SOUND.0... Done.\nRendering SOUND/SOUND.1... Done.\n");
        EXPECT_EQ(result.status, 0);
        gw::Files tree = kt::readTree(dir.path);
        // A WAV file here is a 44-byte header and two bytes per sample. At 44,100 samples a second
        // in one channel, 4.0 seconds are 176,400 samples and 1.4 seconds are 61,740.
        EXPECT_EQ(tree["out/SOUND.0.wav"].size(), 44u + 2 * 176400);
        EXPECT_EQ(tree["out/SOUND.1.wav"].size(), 44u + 2 * 61740);
    }
}

TEST(RenderCommandLine, ListingsThatCannotBeAssembled)
{
    // An input not named .txt, a listing with a fault: Error. on its line,
    // the reason with the file and line on standard error, nothing written;
    // the file after it is done.
    kt::TempDir dir;
    // BAD.txt has its fault on the second line, after a valid first one, so the reported line
    // number means something. The name .txt has the right ending but nothing before it, which
    // would leave no name for the output.
    gw::writeFiles(dir.path,
        {{"BAD.txt", gw::bytesOf("return();\nsett(f1);\n")}, {"GOOD.txt", gw::bytesOf("return();")},
            {"LOGIC", gw::bytesOf("x")}, {".txt", gw::bytesOf("return();")}});
    kt::RunResult result = render(dir, {"-c", "BAD.txt", "LOGIC", ".txt", "GOOD.txt"});
    EXPECT_EQ(result.out,
        "Rendering BAD.txt... Error.\nRendering LOGIC... Error.\nRendering .txt... Error.\n"
        "Rendering GOOD.txt... Done.\n");
    EXPECT_EQ(result.err,
        "kro-render: BAD.txt:2: unknown command \"sett\"\n"
        "kro-render: LOGIC: a listing's name ends in .txt, a drawing's in .png, a tune's in .mid\n"
        "kro-render: .txt: a listing's name ends in .txt, a drawing's in .png, a tune's in .mid\n");
    EXPECT_EQ(result.status, 1);
    gw::Files tree = kt::readTree(dir.path);
    EXPECT_EQ(tree.count("BAD"), 0u);
    // The listing return(); assembles to the one code byte 00 without messages, even though the
    // text has no newline at its end.
    EXPECT_TRUE(tree["GOOD"] == gw::makeLogic(gw::hex("00"), {}));
    // The five entries are the four inputs and GOOD, so the three failures left nothing behind
    // under any name.
    EXPECT_EQ(tree.size(), 5u);
}

}  // namespace
