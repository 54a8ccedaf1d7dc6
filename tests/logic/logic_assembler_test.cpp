// The assembler: listings back into the bytes they were made from, listings
// as a person writes them, and every error with its line.
#include <gtest/gtest.h>

#include <random>

#include "game_writer.h"
#include "logic/logic_assembler.h"
#include "logic/logic_commands.h"
#include "logic/logic_listing.h"

namespace {

using gw::Bytes;

// Listing, assembling and gw::makeLogicV2 must use the same key, or enciphered messages would not
// come back as they went in.
const std::string KEY = "Lorn Pethic";

// The name is fixed, so expected head lines in the tests below begin with LOGIC.1.
std::string list(const Bytes& logic) { return listLogic(logic, "LOGIC.1", KEY).text; }

// Assembles a listing that is expected to be good. A gtest ASSERT cannot be used in a function
// that returns a value, so a failure is recorded with its line and reason and the bytes are
// returned anyway; the caller's comparison then usually fails too.
Bytes assemble(const std::string& listing)
{
    AssembledLogic logic = assembleLogic(listing, KEY);
    EXPECT_TRUE(logic.ok) << "line " << logic.line << ": " << logic.reason << "\n" << listing;
    return logic.bytes;
}

// Random logics in the canonical form, from a seed: every command and test
// of the table with arguments of every value, said with 0 to 3 words,
// negations and or-groups without redundant marks, ifs with and without
// else nested to six levels, jumps back and forth to any address, messages
// with quotes, escapes, high bytes, empty and repeated texts.
struct RandomLogic {
    // The only source of chance, so a seed names one logic. Adding or reordering a draw changes
    // what follows for every seed.
    std::mt19937 random;
    Bytes code;
    // Where the low offset byte of each free jump stands in code. The offsets stay zero until
    // logic() knows the final length.
    std::vector<std::size_t> jumps;

    explicit RandomLogic(std::uint32_t seed)
        : random(seed)
    {
    }

    // Gives 0 to n - 1. n must be at least 1, since n - 1 wraps round for 0.
    unsigned draw(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random); }
    std::uint8_t byte() { return static_cast<std::uint8_t>(draw(256)); }

    void arguments(const char* types)
    {
        // Message arguments stay within 0 to 7 while a logic gets at most 5 messages, so message 0
        // and numbers past the last message both turn up.
        for (const char* type = types; *type != '\0'; type++)
            code.push_back(*type == 'm' ? static_cast<std::uint8_t>(draw(8)) : byte());
    }

    void test()
    {
        const unsigned opcode = draw(TEST_COMMAND_COUNT);
        code.push_back(static_cast<std::uint8_t>(opcode));
        // This test has no fixed argument list: a count byte is followed by that many two-byte
        // words, so 3 words take 6 bytes after the count.
        if (opcode == 0x0E) {
            const unsigned words = draw(4);
            code.push_back(static_cast<std::uint8_t>(words));
            for (unsigned w = 0; w < 2 * words; w++)
                code.push_back(byte());
            return;
        }
        arguments(TEST_COMMANDS[opcode].args);
    }

    void tests()
    {
        // A count of 0 is wanted too: it gives an if with an empty test list.
        const unsigned count = draw(4);
        for (unsigned i = 0; i < count; i++) {
            if (draw(4) == 0) {
                code.push_back(0xFC);
                // A group may hold no test or just one; both must keep their pair of marks in the
                // listing.
                const unsigned inGroup = draw(3);
                for (unsigned j = 0; j < inGroup; j++) {
                    // The negation mark goes only in front of a single test, never in front of a
                    // group, because the listing has no form for a negated group.
                    if (draw(3) == 0)
                        code.push_back(0xFD);
                    test();
                }
                code.push_back(0xFC);
                continue;
            }
            if (draw(3) == 0)
                code.push_back(0xFD);
            test();
        }
    }

    // Appends up to four statements to code and calls itself for the blocks of an if. Lengths are
    // filled in after the inner block is written, when its size is known.
    void block(int depth)
    {
        const unsigned statements = draw(5);
        for (unsigned i = 0; i < statements; i++) {
            // Kinds 0 and 1 are commands, 2 is a jump and 3 to 5 are ifs. At depth 6 only 0 to 2
            // can be drawn, which ends the recursion.
            const unsigned kind = draw(depth < 6 ? 6 : 3);
            if (kind <= 1) {
                const unsigned opcode = draw(ACTION_COMMAND_COUNT);
                code.push_back(static_cast<std::uint8_t>(opcode));
                arguments(ACTION_COMMANDS[opcode].args);
            } else if (kind == 2) {
                // One past the current end is the byte after the 0xFE about to be added, which is
                // the low byte of the offset.
                jumps.push_back(code.size() + 1);
                code.insert(code.end(), {0xFE, 0x00, 0x00});
            } else {
                code.push_back(0xFF);
                tests();
                code.push_back(0xFF);
                // Kept as an index, since the inner block grows the vector and could leave a
                // pointer or iterator dangling.
                const std::size_t length = code.size();
                code.insert(code.end(), {0x00, 0x00});
                block(depth + 1);
                const bool withElse = draw(2) == 0;
                std::size_t jump = 0;
                if (withElse) {
                    // The jump over the else closes the if's own block, so its three bytes count
                    // in the block length. With a two-byte command inside, FF 07 01 FF 05 00 0C 02
                    // FE 02 00 0D 02 has a block length of 5 and an else length of 2.
                    code.insert(code.end(), {0xFE, 0x00, 0x00});
                    jump = code.size() - 2;
                }
                // The length counts from the byte after its own two bytes.
                const std::size_t blockLength = code.size() - length - 2;
                // Low byte first, as with the other two-byte numbers in the code.
                code[length] = static_cast<std::uint8_t>(blockLength);
                code[length + 1] = static_cast<std::uint8_t>(blockLength >> 8);
                if (withElse) {
                    block(depth + 1);
                    const std::size_t elseLength = code.size() - jump - 2;
                    code[jump] = static_cast<std::uint8_t>(elseLength);
                    code[jump + 1] = static_cast<std::uint8_t>(elseLength >> 8);
                }
            }
        }
    }

    std::string text()
    {
        // Chosen to need care in a quoted text: a quote, a backslash, a line feed, control bytes
        // and bytes above 0x7E. Drawing no piece gives an empty message.
        static const char* const pieces[] = {"a", "door", " ", "\"", "\\", "\n", "\x7F", "\xC3\xA9", "Hi!", "\x01"};
        std::string out;
        const unsigned count = draw(4);
        for (unsigned i = 0; i < count; i++)
            out += pieces[draw(std::size(pieces))];
        return out;
    }

    // Builds the whole logic. The code has to be complete before the jumps are filled in, as their
    // targets are drawn from its full length. It is meant for one call on a fresh object, since
    // code and jumps are not cleared.
    Bytes logic()
    {
        block(0);
        code.push_back(0x00);
        // Jumps to anywhere in the code, a little before it, or past it.
        for (std::size_t at : jumps) {
            // Adding 8 and taking 4 away gives targets from -4 to three past the code's length, so
            // some lie outside it on either side.
            const long long target = static_cast<long long>(draw(static_cast<unsigned>(code.size()) + 8)) - 4;
            // An offset counts from the byte after the jump, two past its low byte. It is worked
            // out signed: a jump at address 0 to -2 has at = 1 and so -2 - 3 = -5, stored as FB
            // FF.
            const long long offset = target - static_cast<long long>(at + 2);
            code[at] = static_cast<std::uint8_t>(offset);
            code[at + 1] = static_cast<std::uint8_t>(offset >> 8);
        }
        // Up to five messages, all empty at first. One in four copies the first, which gives
        // repeated texts; when the first copies itself it stays empty.
        std::vector<std::string> messages(draw(6));
        for (std::string& message : messages)
            message = draw(4) == 0 && !messages.empty() ? messages[0] : text();
        // Half of the logics are plain and half enciphered, so the head line must tell the
        // assembler which to write.
        return draw(2) == 0 ? gw::makeLogic(code, messages) : gw::makeLogicV2(code, messages, KEY);
    }
};

TEST(LogicAssembler, EveryGeneratedLogicComesBackByteForByte)
{
    // Listing, then assembling, gives the same bytes; listing the assembled
    // logic gives the same listing.
    for (std::uint32_t seed = 1; seed <= 1500; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Bytes logic = RandomLogic(seed).logic();
        const std::string listing = list(logic);
        // A cut mark would mean that the lister took the code for damaged, and the assembler
        // refuses such listings.
        ASSERT_EQ(listing.find("// cut"), std::string::npos) << listing;
        const Bytes assembled = assemble(listing);
        ASSERT_EQ(assembled, logic) << listing;
        ASSERT_EQ(list(assembled), listing);
    }
}

TEST(LogicAssembler, EveryCommandAndTestOfTheTable)
{
    Bytes code;
    for (std::size_t op = 0; op < ACTION_COMMAND_COUNT; op++) {
        code.push_back(static_cast<std::uint8_t>(op));
        // Arguments count up from 200, so two that changed places would show in the bytes. Message
        // arguments are 1, the one message this logic has.
        for (const char* type = ACTION_COMMANDS[op].args; *type != '\0'; type++)
            code.push_back(static_cast<std::uint8_t>(*type == 'm' ? 1 : 200 + (type - ACTION_COMMANDS[op].args)));
    }
    // Tests cannot stand alone, so each gets an if of its own.
    for (std::size_t op = 0; op < TEST_COMMAND_COUNT; op++) {
        code.push_back(0xFF);
        code.push_back(static_cast<std::uint8_t>(op));
        if (op == 0x0E)
            code.insert(code.end(), {0x03, 0x01, 0x00, 0x2C, 0x01, 0xFF, 0xFF});
        else
            for (const char* type = TEST_COMMANDS[op].args; *type != '\0'; type++)
                code.push_back(static_cast<std::uint8_t>(*type == 'm' ? 1 : 255));
        // FF closes the tests, 01 00 is the block length, and the block is a single 00, a return.
        code.insert(code.end(), {0xFF, 0x01, 0x00, 0x00});
    }
    const Bytes logic = gw::makeLogic(code, {"the message"});
    EXPECT_EQ(assemble(list(logic)), logic);
}

TEST(LogicAssembler, MessagesByNumberAndByText)
{
    // Message 2 has message 1's text: it is listed as m2 and comes back as
    // 2; m0 stays 0; a number past the messages stays what it is; the head
    // line's count keeps pointers without a message at the end.
    const Bytes logic = gw::makeLogic(gw::hex("65 01 65 02 65 00 65 09 00"), {"same", "same"});
    const std::string listing = list(logic);
    EXPECT_NE(listing.find("print(\"same\");\nprint(m2);\nprint(m0);\nprint(m9);\n"), std::string::npos) << listing;
    EXPECT_EQ(assemble(listing), logic);

    // One byte of code, then a count of 3. The size 0A 00 is 10: its own 2 bytes, 6 of pointers
    // and 2 of text. The first pointer is 8, counted from the size field, which lands on 61. The
    // two zero pointers have no #message line, so only the head line's count brings them back.
    const Bytes trailing = gw::hex("01 00 00  03 0A 00  08 00 00 00 00 00  61 00");
    EXPECT_EQ(list(trailing), "// LOGIC.1: 1 bytes of code, 3 messages (plain)\nreturn();\n\n#message 1 \"a\"\n");
    EXPECT_EQ(assemble(list(trailing)), trailing);
}

// A listing as a person writes it, and the bytes it gives.
struct Written {
    const char* name;
    std::string listing;
    Bytes bytes;
};

TEST(LogicAssembler, ListingsAsAPersonWritesThem)
{
    // In the raw address case the second goto starts at 6 and ends before 9, so going to -2 takes
    // an offset of -11, F5 FF. The same case shows that leading zeros do not mean octal: 010 is
    // ten, 0A.
    const Written cases[] = {
        {"no head line, other indentation, else on its own line, comments, tabs",
            "if(isset(f1)){   // the flag\n\tset(f2) ;\n}\n  // between\nelse\n{\n    reset( f2 );\n}\nreturn();\n",
            gw::makeLogic(gw::hex("FF 07 01 FF 05 00 0C 02 FE 02 00 0D 02 00"), {})},
        {"Windows line ends", "set(f1);\r\nreturn();\r\n", gw::makeLogic(gw::hex("0C 01 00"), {})},
        {"named labels, back and forth, and one before the else's jump",
            "start: set(f1); if (isset(f2)) { goto(start); there: } else { goto(there); } goto(end); end: return();",
            gw::makeLogic(gw::hex("0C 01 FF 07 02 FF 06 00 FE F5 FF FE 03 00 FE FA FF FE 00 00 00"), {})},
        {"hex and decimal numbers, raw addresses", "assignn(v31, 0x1f); goto(0x0000); goto(-2); addn(v007, 010);",
            gw::makeLogic(gw::hex("03 1F 1F FE FA FF FE F5 FF 05 07 0A"), {})},
        {"a new message by its text, and one given",
            "print(\"new\"); print(\"given\"); print(m1);\n#message 1 \"given\"",
            gw::makeLogic(gw::hex("65 02 65 01 65 01"), {"given", "new"})},
        {"enciphered, by the head line", "// X: 2 bytes of code, 0 messages (enciphered)\nprint(\"Hi\");",
            gw::makeLogicV2(gw::hex("65 01"), {"Hi"}, KEY)},
        {"tests: negation, groups, said, the empty list",
            "if (!isset(f1) && (has(i2) || !controller(c3)) && () && said(1, 300)) { } if () { }",
            gw::makeLogic(
                gw::hex("FF FD 07 01 FC 09 02 FD 0C 03 FC FC FC 0E 02 01 00 2C 01 FF 00 00 FF FF 00 00"), {})},
        {"arguments spaced, unspaced, in hex, split over lines, with a comment",
            "assignn( v1 ,2 );assignn(v1,0x2);assignn(v1,\n 2);set(f1 // the flag\n);if (said(1 , 256)) {}",
            gw::makeLogic(gw::hex("03 01 02 03 01 02 03 01 02 0C 01 FF 0E 02 01 00 00 01 FF 00 00"), {})},
        {"an empty file", "", gw::makeLogic({}, {})},
    };
    // The case name goes into the trace because a failed byte comparison alone would not say which
    // way of writing broke.
    for (const Written& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assemble(c.listing), c.bytes);
    }
}

TEST(LogicAssembler, DeepNestingUsesNoStack)
{
    // 10,000 ifs, each inside the one before, and back.
    const int depth = 10000;
    std::string listing;
    // The code grows from the inside out, starting with the innermost return, while the listing is
    // written from the outside in.
    Bytes code = {0x00};
    for (int i = 0; i < depth; i++) {
        listing += "if () {\n";
        // Each level puts four bytes in front: an empty test list and the length of what it
        // encloses. The last length is 1 + 4 x 9,999 = 39,997, which still fits in two bytes.
        Bytes outer = {0xFF, 0xFF, static_cast<std::uint8_t>(code.size()), static_cast<std::uint8_t>(code.size() >> 8)};
        outer.insert(outer.end(), code.begin(), code.end());
        code = std::move(outer);
    }
    listing += "return();\n";
    for (int i = 0; i < depth; i++)
        listing += "}\n";
    const Bytes logic = gw::makeLogic(code, {});
    EXPECT_EQ(assemble(listing), logic);
    // Its listing back, indented 2 x 10,000 spaces deep, too.
    EXPECT_EQ(assemble(list(logic)), logic);
}

struct Wrong {
    std::string listing;
    int line;
    std::string reason;
};

TEST(LogicAssembler, EveryErrorWithItsLine)
{
    std::string longBlock = "if () {\n";
    for (int i = 0; i < 33000; i++)
        longBlock += "set(f1);\n";
    std::string manyMessages;
    for (int k = 1; k <= 255; k++)
        manyMessages += "#message " + std::to_string(k) + " \"m" + std::to_string(k) + "\"\n";
    // Where an error spans lines, the line is that of the part at fault: the extra argument, the
    // wrong argument, or the token found in place of the missing one. In the jump row the goto
    // ends at address 3, so 40000 is 39997 away, more than the 32767 a signed two-byte offset
    // reaches.
    const Wrong cases[] = {
        {"return();\nsett(f1);", 2, "unknown command \"sett\""},
        {"if (isst(f1)) {}", 1, "unknown test \"isst\""},
        {"set(f1,\nf2);", 2, "set takes 1 argument, 2 given"},
        {"assignn(v1);", 1, "assignn takes 2 arguments, 1 given"},
        {"set(\nv3);", 2, "argument 1 of set must be a flag (f0-f255), not v3"},
        {"assignn(v1, f2);", 1, "argument 2 of assignn must be a number (0-255), not f2"},
        {"print(v1);", 1, "argument 1 of print must be a message (m0-m255 or a quoted text), not v1"},
        {"set(f300);", 1, "300 is out of range 0-255"},
        {"if (said(70000)) {}", 1, "70000 is out of range 0-65535"},
        {"return()\n\nreturn();", 3, "expected \";\""},
        {"set(f1 f2);", 1, "expected \")\""},
        {"set f1;", 1, "expected \"(\""},
        {"if (isset(f1)) set(f2);", 1, "expected \"{\""},
        {"return();\n}", 2, "\"}\" without an open block"},
        {"else { }", 1, "else without an if"},
        {"if () {\nreturn();\n", 2, "the file ends inside a block"},
        {"a:\nb:\na:", 3, "label a is defined twice"},
        {"#message 3 \"x\"\n#message 3 \"y\"", 2, "message 3 is given twice"},
        {"goto(nowhere);\ngoto(nowhere);", 1, "label nowhere is not defined"},
        {longBlock + "}", 1, "a block is longer than 65535 bytes"},
        {"goto(40000);", 1, "a jump cannot reach 39997 bytes"},
        {manyMessages + "print(\"new\\n\");", 256, "no message number is left for \"new\\n\""},
        {"// LOGIC.1: 1 bytes of code, 300 messages (plain)\nreturn();", 1, "300 is out of range 0-255"},
        {"// LOGIC.1: 10 bytes of code, 0 messages (plain), code cut at 3 of 10 bytes\nset(f1);", 1,
            "a listing of damaged code cannot be assembled"},
        {"return();\n  // cut: 03 01\n", 2, "a listing of damaged code cannot be assembled"},
        {"#message 1 \"a\"  // unterminated", 1, "a listing of damaged code cannot be assembled"},
        {"return();\nset(f1); \x01", 2, "unexpected byte 0x01"},
        {"print(\"a\xE9\");\nprint(\"open\n\");", 2, "the line ends inside a quoted text"},
        {"print(\"a\\x00\");", 1, "a quoted text cannot hold \\x00"},
        {"print(\"a\\q\");", 1, "unknown escape \\q in a quoted text"},
        {"if (set(f1)) {}", 1, "unknown test \"set\""},
        {"if (!(isset(f1))) {}", 1, "\"!\" stands before a single test, not a group"},
        {"if (isset(f1) || isset(f2)) {}", 1, "expected \")\""},
    };
    for (const Wrong& c : cases) {
        SCOPED_TRACE(c.reason);
        AssembledLogic logic = assembleLogic(c.listing, KEY);
        EXPECT_FALSE(logic.ok);
        EXPECT_EQ(logic.line, c.line);
        EXPECT_EQ(logic.reason, c.reason);
        // A failed assembly hands back no bytes, so a caller cannot write half a logic.
        EXPECT_TRUE(logic.bytes.empty());
    }
}

TEST(LogicAssembler, TheLowestLineOfTheChecksAtTheEndWins)
{
    // Labels and jump distances can only be judged once the addresses are known. Both kinds of
    // error are present here, and the earliest line has to win whichever kind it is.
    AssembledLogic logic = assembleLogic("goto(later);\ngoto(40000);\ngoto(never);", KEY);
    EXPECT_EQ(logic.line, 1);
    EXPECT_EQ(logic.reason, "label later is not defined");
    logic = assembleLogic("set(f1);\ngoto(40000);\ngoto(never);", KEY);
    EXPECT_EQ(logic.line, 2);
    // The set takes 2 bytes and the goto 3, so the distance is 40000 - 5.
    EXPECT_EQ(logic.reason, "a jump cannot reach 39995 bytes");
    // Past the longest logic: the instruction that goes past it.
    std::string longLogic;
    for (int i = 0; i < 40000; i++)
        longLogic += "set(f1);\n";
    logic = assembleLogic(longLogic, KEY);
    EXPECT_EQ(logic.reason, "the logic is longer than 65535 bytes");
    // Besides the code, a logic without messages has 5 bytes: a two-byte code length, the message
    // count and a two-byte size. 32,765 commands give 65,530 + 5 = 65,535, which just fits, so the
    // next one goes past.
    EXPECT_EQ(logic.line, 32766);
}

TEST(LogicAssembler, ALetterTypedInUtf8IsWrittenAndWarnedOf)
{
    // The bytes as typed go into the logic; each quoted text with one is a
    // warning at its line, and the escape works as written.
    const AssembledLogic logic = assembleLogic("// LOGIC.9: 2 bytes of code, 2 messages (plain)\n"
                                               "print(\"Caf\xC3\xA9\");\n"
                                               "print(\"Caf\\x82\");\n"
                                               "return();\n",
        "");
    ASSERT_TRUE(logic.ok) << logic.reason;
    // One warning for two prints: a letter written as an escape gives none.
    ASSERT_EQ(logic.warnings.size(), 1u);
    EXPECT_EQ(logic.warnings[0].line, 2);
    EXPECT_NE(logic.warnings[0].reason.find("(\"\xC3\xA9\" is \\x82)"), std::string::npos) << logic.warnings[0].reason;
    const std::string bytes(logic.bytes.begin(), logic.bytes.end());
    // The typed letter stays as its two UTF-8 bytes, while the escape becomes the single byte 82.
    EXPECT_NE(bytes.find("Caf\xC3\xA9"), std::string::npos);
    EXPECT_NE(bytes.find("Caf\x82"), std::string::npos);
}

}  // namespace
