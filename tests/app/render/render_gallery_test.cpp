// kro-render -g: the pages, the manifest and the renderings of a game
// folder, read as files. The browser's view of them is tested by
// gallery_browser_test.py.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "app/render/render_gallery.h"
#include "common/report.h"
#include "game_writer.h"
#include "kro_runner.h"

namespace {

namespace fs = std::filesystem;

// Runs the built program on the temporary folder. The tests name games relative to that folder, so
// the messages they compare, such as "cannot write a/LOGIC", hold no temporary path.
kt::RunResult render(const kt::TempDir& dir, const std::vector<std::string>& args)
{
    return kt::runProgram(KRO_RENDER_BINARY, dir.path, args);
}

// Reads the whole folder and picks one entry by its bare name, since the keys are relative to the
// folder read. A missing file gives an empty text, not an error.
std::string fileText(const fs::path& path) { return kt::text(kt::readTree(path.parent_path())[path.filename()]); }

// The text a page's <pre> shows: its tags taken out, its references read.
std::string preText(const std::string& html)
{
    // Needs a page with a <pre> that has no attributes; 5 is the length of that tag.
    const std::size_t start = html.find("<pre>") + 5;
    // A "</pre>" inside a message does not end the search early, because the page holds it as
    // "&lt;/pre&gt;".
    const std::size_t end = html.find("</pre>", start);
    std::string text;
    for (std::size_t at = start; at < end; at++) {
        // Stops on the closing '>', which the loop's own increment then steps over, so a tag adds
        // nothing to the text.
        if (html[at] == '<') {
            at = html.find('>', at);
            continue;
        }
        if (html[at] != '&') {
            text += html[at];
            continue;
        }
        // For "&lt;" starting at 10 the semicolon is at 13, so four characters are taken and the
        // loop goes on at 14.
        const std::size_t semicolon = html.find(';', at);
        const std::string name = html.substr(at, semicolon + 1 - at);
        // A reference other than the four named is read as an apostrophe.
        text += name == "&amp;" ? '&' : name == "&lt;" ? '<' : name == "&gt;" ? '>' : name == "&quot;" ? '"' : '\'';
        at = semicolon;
    }
    return text;
}

// Sets a file's modification time this many seconds from now.
void touch(const fs::path& path, int seconds)
{
    // Negative seconds lie in the past. The clock is the one file times are measured with, so the
    // sum needs no conversion.
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

// 18 bytes, the size the manifests below must show. The view is reported as damaged and yet gives
// a cel sheet, so it covers damage that does not stop a rendering.
const gw::Bytes DAMAGED_VIEW = gw::hex("01 01 02 00 00 09 00 40 00 01 03 00 02 02 00 13 00 21");

TEST(Gallery, PagesLinksAndManifestOfAGame)
{
    kt::TempDir dir;
    // LOGIC.1: print(m1), then commands that name resources there and not
    // there, a variable form, a call of itself, a loop through a label.
    const gw::Bytes code = gw::hex("65 01  12 02  12 09  1E 01  29 01 01  63 03 01  63 00 01  13 03  16 01"
                                   "  FE FD FF  00");
    // A key that ends in a slash makes a folder. PICTURE.5 is one byte above the limit of 1048576,
    // so it is listed as a resource but not rendered. Room 9 and sound 3, which LOGIC.1 names, are
    // left out on purpose.
    const gw::Files files = {
        {"game/LOGIC/LOGIC.1", gw::makeLogic(code, {"Say <b>&\"hi\"</pre>"})},
        {"game/LOGIC/LOGIC.2", gw::makeLogic(gw::hex("00"), {})},
        {"game/VIEW/VIEW.1", DAMAGED_VIEW},
        {"game/SOUND/SOUND.0", gw::makeSound({gw::hex("FF FF"), gw::hex("FF FF"), gw::hex("FF FF"), gw::hex("FF FF")})},
        {"game/PICTURE/PICTURE.0", gw::hex("FF")},
        {"game/PICTURE/PICTURE.5", gw::Bytes(1048577, 0xFF)},
        // Not resources: left alone, not shown.
        {"game/LOGIC/LOGIC.07", gw::makeLogic(gw::hex("00"), {})},
        {"game/VIEW/VIEW.256", DAMAGED_VIEW},
        {"game/LOGIC/LOGIC.7/", {}},
        {"game/PICTURE/PICTURE.0.bak", gw::hex("FF")},
    };
    gw::writeFiles(dir.path, files);
    // A minute in the past puts the resources clearly before their renderings, so the second run
    // below does not depend on how finely the file system keeps time. The folder entry has no file
    // time to set.
    for (const auto& [name, bytes] : files)
        if (name.back() != '/')
            touch(dir.path / name, -60);

    kt::RunResult result = render(dir, {"-g", "game"});
    // The two are PICTURE.5 and VIEW.1. Damage is counted in the message but leaves the exit
    // status at 0.
    EXPECT_EQ(result.out, "Rendering game... Done (2 damaged resources).\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    const fs::path game = dir.path / "game";
    gw::Files tree = kt::readTree(game);
    // Four of these would come from names that are not resources; PICTURE.5.vis.png would come
    // from the picture that is too large. Counting, unlike indexing, adds no empty entry to the
    // tree.
    for (const char* notMade : {"LOGIC/LOGIC.07.txt", "VIEW/VIEW.256.cels.png", "PICTURE/PICTURE.0.bak.vis.png",
             "PICTURE/PICTURE.5.vis.png", "LOGIC/LOGIC.7.html"})
        EXPECT_EQ(tree.count(notMade), 0u) << notMade;
    // Dropping the five characters of "game/" gives the key in the tree. For the folder entry both
    // sides are empty, whether or not the tree lists it.
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(tree[name.substr(5)], bytes) << name;

    // The logic's page: the listing exactly, with links where a resource is.
    const std::string page = kt::text(tree["LOGIC/LOGIC.1.html"]);
    // Links and label anchors may add tags but must not change a character of the listing.
    EXPECT_EQ(preText(page), kt::text(tree["LOGIC/LOGIC.1.txt"]));
    EXPECT_NE(
        page.find("<main>\n<h1><a href=\"../index.html#logic-1\">\xE2\x86\x90 game</a> \xC2\xB7 LOGIC.1</h1>\n<pre>"),
        std::string::npos);
    // The newlines at both ends make these whole lines. Logics link to their own page, views and
    // sounds to their section of the index. Numbers without a resource stay plain, as does v3,
    // whose value is not known from the code. A quote in the message is escaped twice: first \"
    // for the listing, then \&quot; for HTML.
    for (const char* line : {
             "\nprint(&quot;Say &lt;b&gt;&amp;\\&quot;hi\\&quot;&lt;/pre&gt;&quot;);\n",
             "\n<span id=\"label1\">Label1:</span>\n",
             "\nnew.room(<a href=\"LOGIC.2.html\">2</a>);\n",
             "\nnew.room(9);\n",
             "\nload.view(<a href=\"../index.html#view-1\">1</a>);\n",
             "\nset.view(o1, <a href=\"../index.html#view-1\">1</a>);\n",
             "\nsound(3, f1);\n",
             "\nsound(<a href=\"../index.html#sound-0\">0</a>, f1);\n",
             "\nnew.room.v(v3);\n",
             "\ncall(<a href=\"LOGIC.1.html\">1</a>);\n",
             "\ngoto(<a href=\"#label1\">Label1</a>);\n",
         })
        EXPECT_NE(page.find(line), std::string::npos) << line << page;

    const std::string index = kt::text(tree["index.html"]);
    // The counts also show what was passed over: LOGIC is 2 without LOGIC.07 and the folder
    // LOGIC.7, PICTURE is 2 without the .bak file, and VIEW is 1 without VIEW.256.
    for (const char* part :
        {
            "<!DOCTYPE html>\n",
            "<meta charset=\"utf-8\">",
            "<title>game</title>",
            "<h1>game</h1>",
            "LOGIC: 2 (0 damaged)",
            "PICTURE: 2 (1 damaged)",
            "VIEW: 1 (1 damaged)",
            "SOUND: 1 (0 damaged)",
            "<section id=\"logic-1\">\n<h3>LOGIC.1</h3>\n<p><q>Say "
            "&lt;b&gt;&amp;\\&quot;hi\\&quot;&lt;/pre&gt;</q></p>",
            "<a href=\"LOGIC/LOGIC.1.html\">listing</a>",
            "<section id=\"picture-0\">",
            "<a href=\"PICTURE/PICTURE.0.pri.png\"><img src=\"PICTURE/PICTURE.0.vis.png\" width=\"320\" height=\"168\" "
            "alt=\"PICTURE.0 visual screen\"",
            "<section id=\"picture-5\">\n<h3>PICTURE.5</h3>\n<p class=\"damaged\">damaged: Error.</p>\n"
            "<p class=\"meta\">PICTURE/PICTURE.5: larger than 1048576 bytes</p>",
            "<p class=\"damaged\">damaged: Done (damaged view data).</p>",
            "<div class=\"sheet\"><img src=\"VIEW/VIEW.1.cels.png\" width=\"4\" height=\"3\" alt=\"VIEW.1 cels\"",
            "<p>silent \xC2\xB7 <a href=\"SOUND/SOUND.0.wav\">WAV</a> \xC2\xB7 <a "
            "href=\"SOUND/SOUND.0.mid\">MIDI</a></p>",
        })
        EXPECT_NE(index.find(part), std::string::npos) << part;
    // The one sound is silent, so it gets no player, and this game has neither a words file nor an
    // object file to show.
    for (const char* absent : {"<audio", "logic-7", "view-256", "<script", "WORDS.TXT", "OBJECT.NEW"})
        EXPECT_EQ(index.find(absent), std::string::npos) << absent;

    // Compared as a whole, so the order counts too: LOGIC, PICTURE, VIEW, SOUND, with numbers
    // rising within a type. The oversized picture has no outputs, while the damaged view still
    // lists its sheet.
    EXPECT_EQ(kt::text(tree["manifest.json"]),
        "{\"game\": \"game\", \"resources\": [\n"
        "{\"type\": \"LOGIC\", \"number\": 1, \"file\": \"LOGIC/LOGIC.1\", \"bytes\": " +
            std::to_string(files.at("game/LOGIC/LOGIC.1").size()) +
            ", \"status\": \"Done.\", \"damaged\": false, \"outputs\": [\"LOGIC/LOGIC.1.html\", "
            "\"LOGIC/LOGIC.1.txt\"]},\n"
            "{\"type\": \"LOGIC\", \"number\": 2, \"file\": \"LOGIC/LOGIC.2\", \"bytes\": " +
            std::to_string(files.at("game/LOGIC/LOGIC.2").size()) +
            ", \"status\": \"Done.\", \"damaged\": false, \"outputs\": [\"LOGIC/LOGIC.2.html\", "
            "\"LOGIC/LOGIC.2.txt\"]},\n"
            "{\"type\": \"PICTURE\", \"number\": 0, \"file\": \"PICTURE/PICTURE.0\", \"bytes\": 1, \"status\": "
            "\"Done.\", \"damaged\": false, \"outputs\": [\"PICTURE/PICTURE.0.vis.png\", "
            "\"PICTURE/PICTURE.0.pri.png\"]},\n"
            "{\"type\": \"PICTURE\", \"number\": 5, \"file\": \"PICTURE/PICTURE.5\", \"bytes\": 1048577, "
            "\"status\": \"Error.\", \"damaged\": true, \"outputs\": []},\n"
            "{\"type\": \"VIEW\", \"number\": 1, \"file\": \"VIEW/VIEW.1\", \"bytes\": 18, \"status\": \"Done "
            "(damaged view data).\", \"damaged\": true, \"outputs\": [\"VIEW/VIEW.1.cels.png\"]},\n"
            "{\"type\": \"SOUND\", \"number\": 0, \"file\": \"SOUND/SOUND.0\", \"bytes\": " +
            std::to_string(files.at("game/SOUND/SOUND.0").size()) +
            ", \"status\": \"Done.\", \"damaged\": false, \"outputs\": [\"SOUND/SOUND.0.wav\", "
            "\"SOUND/SOUND.0.mid\"]}\n"
            "]}\n");

    // The same folder, the same pages.
    EXPECT_EQ(render(dir, {"-g", "game"}).out, result.out);
    // The first run's tree is still in memory, so a time stamp or other detail that varies between
    // runs would show here.
    gw::Files again = kt::readTree(game);
    for (const char* name : {"index.html", "manifest.json", "LOGIC/LOGIC.1.html"})
        EXPECT_EQ(again[name], tree[name]) << name;
}

TEST(Gallery, KeepsNewerRenderingsAndMakesOlderOnesAgain)
{
    kt::TempDir dir;
    gw::writeFiles(dir.path,
        {{"g/LOGIC/LOGIC.0", gw::makeLogic(gw::hex("00"), {"Hello."})}, {"g/PICTURE/PICTURE.0", gw::hex("FF")}});
    // The resources must be older than what the first run makes, or the second run would have
    // reason to make it again.
    touch(dir.path / "g/LOGIC/LOGIC.0", -60);
    touch(dir.path / "g/PICTURE/PICTURE.0", -60);
    ASSERT_EQ(render(dir, {"-g", "g"}).status, 0);
    const gw::Files first = kt::readTree(dir.path / "g");

    // A rendering newer than its resource is kept as it is, even when it is
    // not what this run would make; one older than it is made again, with
    // the resource's other renderings.
    const gw::Bytes priority = first.at("PICTURE/PICTURE.0.pri.png");
    gw::writeFiles(
        dir.path / "g", {{"PICTURE/PICTURE.0.vis.png", priority}, {"LOGIC/LOGIC.0.txt", gw::bytesOf("// old\n")}});
    // Writing a file sets its time to now, so the times are set afterwards. Against a resource at
    // -60, the picture at +30 is newer and kept, while the listing at -120 is older and made
    // again.
    touch(dir.path / "g/PICTURE/PICTURE.0.vis.png", 30);
    touch(dir.path / "g/LOGIC/LOGIC.0.txt", -120);
    // Making this file again would give the same bytes, so its time is what shows that it was left
    // alone.
    const auto priTime = fs::last_write_time(dir.path / "g/PICTURE/PICTURE.0.pri.png");
    kt::RunResult result = render(dir, {"-g", "g"});
    EXPECT_EQ(result.out, "Rendering g... Done.\n");
    gw::Files second = kt::readTree(dir.path / "g");
    EXPECT_EQ(second["PICTURE/PICTURE.0.vis.png"], priority);
    EXPECT_EQ(fs::last_write_time(dir.path / "g/PICTURE/PICTURE.0.pri.png"), priTime);
    EXPECT_EQ(second["LOGIC/LOGIC.0.txt"], first.at("LOGIC/LOGIC.0.txt"));
    EXPECT_EQ(second["LOGIC/LOGIC.0.html"], first.at("LOGIC/LOGIC.0.html"));
}

TEST(Gallery, AnEmptyFolderAndAnOutputFolder)
{
    kt::TempDir dir;
    gw::writeFiles(dir.path,
        {{"empty/", {}}, {"out/", {}}, {"game/OBJECT.NEW", gw::bytesOf("objects")},
            {"game/WORDS.TXT", gw::bytesOf("*** A\n001 a<b>\n")}, {"game/VIEW/VIEW.0", DAMAGED_VIEW}});
    // The message repeats the folder as it was typed, slash included, but the manifest's game name
    // drops the slash.
    kt::RunResult result = render(dir, {"-g", "empty/"});
    EXPECT_EQ(result.out, "Rendering empty/... Done.\n");
    gw::Files tree = kt::readTree(dir.path / "empty");
    EXPECT_EQ(kt::text(tree["manifest.json"]), "{\"game\": \"empty\", \"resources\": []}\n");
    const std::string index = kt::text(tree["index.html"]);
    std::size_t nones = 0;
    // Counts the "none" notes, one for each of the four resource types; moving on by one character
    // finds the next.
    for (std::size_t at = index.find(">none<"); at != std::string::npos; at = index.find(">none<", at + 1))
        nones++;
    EXPECT_EQ(nones, 4u);
    EXPECT_NE(index.find("LOGIC: 0 (0 damaged)"), std::string::npos);
    // The two files are the index and the manifest.
    EXPECT_EQ(tree.size(), 2u) << "no type folder made";

    // -o: everything in out, the game folder as it was; a copy of
    // OBJECT.NEW, so that its link stays inside out; the words on the page.
    const gw::Files before = kt::readTree(dir.path / "game");
    result = render(dir, {"-g", "-o", "out", "game"});
    EXPECT_EQ(result.out, "Rendering game... Done (1 damaged resources).\n");
    // Comparing whole trees catches an added file as well as a changed one.
    EXPECT_EQ(kt::readTree(dir.path / "game"), before);
    tree = kt::readTree(dir.path / "out");
    EXPECT_EQ(kt::text(tree["OBJECT.NEW"]), "objects");
    EXPECT_EQ(tree.count("VIEW/VIEW.0.cels.png"), 1u);
    EXPECT_EQ(tree.count("VIEW/VIEW.0"), 0u) << "no resource copied";
    const std::string page = kt::text(tree["index.html"]);
    EXPECT_NE(page.find("<pre class=\"words\">*** A\n001 a&lt;b&gt;\n</pre>"), std::string::npos);
    EXPECT_NE(page.find("<a href=\"OBJECT.NEW\" download>OBJECT.NEW</a>"), std::string::npos);
    // The file name stays relative to the game folder even though the resource itself is not in
    // out.
    EXPECT_NE(kt::text(tree["manifest.json"]).find("\"file\": \"VIEW/VIEW.0\", \"bytes\": 18"), std::string::npos);
}

TEST(Gallery, AnOutputThatCannotBeWrittenEndsTheFolder)
{
    kt::TempDir dir;
    // In a, a plain file sits where the LOGIC folder must go; in b, a folder sits where the page
    // must go.
    gw::writeFiles(dir.path,
        {{"game/LOGIC/LOGIC.0", gw::makeLogic(gw::hex("00"), {})}, {"a/LOGIC", gw::bytesOf("a file")},
            {"b/index.html/", {}}, {"b/manifest.json", gw::bytesOf("older")}});
    kt::RunResult result = render(dir, {"-g", "-o", "a", "game"});
    EXPECT_EQ(result.out, "Rendering game... Error.\n");
    EXPECT_EQ(result.err, "kro-render: cannot write a/LOGIC: Not a directory\n");
    EXPECT_EQ(result.status, 1);
    // The failure ends the run before an index or manifest is written, so the blocking file is
    // still alone.
    EXPECT_EQ(kt::readTree(dir.path / "a").size(), 1u);

    // The page cannot take its name: the manifest stays as it was.
    result = render(dir, {"-g", "-o", "b", "game"});
    EXPECT_EQ(result.out, "Rendering game... Error.\n");
    // Checks the start of the message only, leaving the system's reason open.
    EXPECT_EQ(result.err.rfind("kro-render: cannot write b/index.html: ", 0), 0u) << result.err;
    EXPECT_EQ(result.status, 1);
    // The old text survives because the page is written before the manifest.
    EXPECT_EQ(fileText(dir.path / "b/manifest.json"), "older");
}

}  // namespace

namespace {

// Calls renderGallery inside the test process, because errno set here would not reach a program
// started separately.
TEST(Gallery, TheReasonIsNeverAnEarlierCallsOne)
{
    // Whatever an earlier call left in errno, a file where a folder should
    // be is "Not a directory", and a missing one is what the look said.
    setProgramName("kro-render");
    kt::TempDir dir;
    gw::writeFiles(dir.path, {{"P", gw::bytesOf("not a folder")}});
    // 0 stands for no earlier error; the other two would give a believable but wrong reason for P
    // if they leaked into the message.
    for (int earlier : {0, ENOENT, EACCES}) {
        SCOPED_TRACE(earlier);
        errno = earlier;
        Outcome outcome = renderGallery((dir.path / "P").string(), "", 1);
        EXPECT_EQ(outcome.error, "kro-render: cannot read " + (dir.path / "P").string() + ": Not a directory\n");
        // Set again because the first call may have changed it.
        errno = earlier;
        outcome = renderGallery((dir.path / "missing").string(), "", 1);
        EXPECT_EQ(outcome.error,
            "kro-render: cannot read " + (dir.path / "missing").string() + ": No such file or directory\n");
    }
}

}  // namespace
