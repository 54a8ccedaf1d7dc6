// What the listings share: head lines read back as they are written, and
// every byte through a quoted text and back.
#include <gtest/gtest.h>

#include "game_writer.h"
#include "kro_runner.h"
#include "listing/listing_text.h"

// Runs the shared listing text helpers on tables of good and bad input. Head lines are parsed and
// rebuilt, bytes go through escaping and the quoted-text reader, and the reader's optional warning
// is compared word for word. The last test runs kro-render on real files to show the same warning
// reaching standard error with its file and line. The tests share no state: each keeps its own
// cursor, text and reason.
TEST(ListingText, HeadLinesReadBackAsTheyAreWritten)
{
    struct Case {
        const char* listing;
        bool head;
        const char* name;
        const char* summary;
    };
    const Case cases[] = {
        {"// PICTURE.3: 57 commands, 1,234 bytes\nvisual 4\n", true, "PICTURE.3", "57 commands, 1,234 bytes"},
        {"  // LOGIC.0: 2 bytes of code, 0 messages (plain)\r\n", true, "LOGIC.0",
            "2 bytes of code, 0 messages (plain)"},
        {"// MY ROOM: 1 command, 1 byte", true, "MY ROOM", "1 command, 1 byte"},
        {"// : nothing named\n", false, "", ""},
        {"//PICTURE.3: no blank after the slashes\n", false, "", ""},
        {"visual 4\n// PICTURE.3: not the first line\n", false, "", ""},
        {"// no colon and blank\n", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listing);
        const std::optional<listing::Head> head = listing::readHead(c.listing);
        ASSERT_EQ(head.has_value(), c.head);
        if (head) {
            EXPECT_EQ(head->name, c.name);
            EXPECT_EQ(head->summary, c.summary);
            // Only the parsed parts are compared after rebuilding, because headLine does not know
            // of the leading blanks or line end a row may have had.
            EXPECT_EQ(listing::readHead(listing::headLine(head->name, head->summary))->summary, head->summary);
        }
    }
    EXPECT_EQ(listing::problemLine("ROOM.txt", {12, "x 170 is off the screen: 0 to 159"}),
        "ROOM.txt:12: x 170 is off the screen: 0 to 159");
}

TEST(ListingText, EveryByteButZeroComesBackThroughAQuotedText)
{
    std::vector<std::uint8_t> bytes;
    // Zero is left out because a quoted text refuses \x00. The counter is an int: a byte would
    // wrap from 255 to 0 and the loop would not end.
    for (int b = 1; b < 256; b++)
        bytes.push_back(static_cast<std::uint8_t>(b));
    // The quotes are added by hand here, since appendEscaped writes only what stands between them.
    std::string quoted = "\"";
    listing::appendEscaped(quoted, bytes);
    quoted += "\" after";
    EXPECT_EQ(quoted.find('\n'), std::string::npos) << "one line";
    // A cursor that goes in at the opening quote and comes out just past the closing one, so the
    // rest of the line can be read from it.
    std::size_t at = 0;
    std::string text;
    std::string reason;
    ASSERT_TRUE(listing::readQuoted(quoted, at, text, reason)) << reason;
    EXPECT_EQ(std::vector<std::uint8_t>(text.begin(), text.end()), bytes);
    EXPECT_EQ(quoted.substr(at), " after");

    struct Bad {
        const char* quoted;
        const char* reason;
    };
    for (const Bad& bad :
        {Bad{"\"open", "the line ends inside a quoted text"}, Bad{"\"open\n\"", "the line ends inside a quoted text"},
            Bad{"\"\\q\"", "unknown escape \\q in a quoted text"}, Bad{"\"\\x00\"", "a quoted text cannot hold \\x00"},
            Bad{"\"\\x4\"", "unknown escape \\x in a quoted text"}}) {
        // The cursor still stands past the text read above; each bad row must start at its own
        // opening quote.
        at = 0;
        text.clear();
        ASSERT_FALSE(listing::readQuoted(bad.quoted, at, text, reason)) << bad.quoted;
        EXPECT_EQ(reason, bad.reason) << bad.quoted;
        EXPECT_EQ(at, 0u) << "left where it was";
    }
}

TEST(ListingText, ALetterTypedInUtf8IsWarnedOf)
{
    // A null warning means none is expected. An empty one means the general sentence alone, with
    // no escape to suggest.
    struct Case {
        const char* quoted;
        const char* warning;
    };
    const std::string general = "a byte above 0x7E typed in a quoted text goes into the game as it stands: write the "
                                "game's characters as escapes, \\xHH";
    const Case cases[] = {
        {"\"Caf\xC3\xA9\"", " (\"\xC3\xA9\" is \\x82)"},
        {"\"\xC3\x9C"
         "ber\"",
            " (\"\xC3\x9C\" is \\x9A)"},
        {"\"\xE6\x97\xA5\"", ""},  // a letter the game has not
        {"\"\xC2\x85\"", ""},      // a control character of U+0080 to U+009F
        {"\"plain \\x82 escape\"", nullptr},
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        std::string text;
        std::string reason;
        std::string typed;
        // The read succeeds even when it fills typed: a warning does not make the text wrong.
        ASSERT_TRUE(listing::readQuoted(c.quoted, at, text, reason, &typed)) << c.quoted;
        EXPECT_EQ(typed, c.warning == nullptr ? "" : general + c.warning) << c.quoted;
    }
}

TEST(ListingText, KroRenderSaysWhereALetterWasTyped)
{
    kt::TempDir dir;
    gw::writeFiles(dir.path,
        {{"ROOM.txt",
             gw::bytesOf("// LOGIC.9: 2 bytes of code, 1 messages (plain)\n"
                         "print(\"Caf\xC3\xA9\");\nreturn();\n")},
            {"KEY.txt", gw::bytesOf("// VIEW.9: a view\nview 1 1\ndescription \"cl\xC3\xA9\"\n")}});
    const kt::RunResult result = kt::runProgram(KRO_RENDER_BINARY, dir.path, {"-c", "ROOM.txt", "KEY.txt"});
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string warning = ": a byte above 0x7E typed in a quoted text goes into the game as it stands: write "
                                "the game's characters as escapes, \\xHH (\"\xC3\xA9\" is \\x82)\n";
    EXPECT_EQ(result.err, "kro-render: ROOM.txt:2" + warning + "kro-render: KEY.txt:3" + warning);
    // Despite the warning the result is written, under the listing's name without .txt.
    EXPECT_EQ(kt::readTree(dir.path).count("ROOM"), 1u);
}
