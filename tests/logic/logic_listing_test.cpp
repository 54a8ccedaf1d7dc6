// The logic listing: every command of the table, the structure rules, the
// message forms and damaged code.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "game_writer.h"
#include "logic/logic_listing.h"

namespace {

using gw::Bytes;

// makeLogicV2 enciphers with this key and listLogic deciphers with it. If the two ever used
// different keys, the comparison of plain and enciphered listings below would fail.
const std::string KEY = "Lorn Pethic";

// Drops the damaged flag and keeps the text. Tests that check the flag call listLogic themselves.
std::string list(const Bytes& logic, const char* name = "LOGIC.1") { return listLogic(logic, name, KEY).text; }

// The code lines of a listing: between the head line and the empty line.
std::string codeOf(const Bytes& logic)
{
    // Works on the listing text alone, so it relies on its layout: one head line, the code lines,
    // an empty line, then the messages.
    std::string text = list(logic);
    std::size_t start = text.find('\n') + 1;
    // The search starts at the newline that ends the head line. When there are no code lines, that
    // newline and the empty line's form the pair that is found, the length below comes to 0 and
    // the result is empty.
    std::size_t end = text.find("\n\n", start - 1);
    // The added 1 keeps the newline of the last code line, which the expected texts end with too.
    // Were there no empty line, the length would wrap to a huge value and substr would return
    // everything after the head line.
    return text.substr(start, end + 1 - start);
}

// The interpreter's commands: opcode, name, argument types (- for none).
const char* const ACTIONS = R"(
0 return -
1 increment v
2 decrement v
3 assignn vn
4 assignv vv
5 addn vn
6 addv vv
7 subn vn
8 subv vv
9 lindirectv vv
10 rindirect vv
11 lindirectn vn
12 set f
13 reset f
14 toggle f
15 set.v v
16 reset.v v
17 toggle.v v
18 new.room n
19 new.room.v v
20 load.logics n
21 load.logics.v v
22 call n
23 call.v v
24 load.pic v
25 draw.pic v
26 show.pic -
27 discard.pic v
28 overlay.pic v
29 show.pri.screen -
30 load.view n
31 load.view.v v
32 discard.view n
33 animate.obj o
34 unanimate.all -
35 draw o
36 erase o
37 position onn
38 position.v ovv
39 get.posn ovv
40 reposition ovv
41 set.view on
42 set.view.v ov
43 set.loop on
44 set.loop.v ov
45 fix.loop o
46 release.loop o
47 set.cel on
48 set.cel.v ov
49 last.cel ov
50 current.cel ov
51 current.loop ov
52 current.view ov
53 number.of.loops ov
54 set.priority on
55 set.priority.v ov
56 release.priority o
57 get.priority ov
58 stop.update o
59 start.update o
60 force.update o
61 ignore.horizon o
62 observe.horizon o
63 set.horizon n
64 object.on.water o
65 object.on.land o
66 object.on.anything o
67 ignore.objs o
68 observe.objs o
69 distance oov
70 stop.cycling o
71 start.cycling o
72 normal.cycle o
73 end.of.loop of
74 reverse.cycle o
75 reverse.loop of
76 cycle.time ov
77 stop.motion o
78 start.motion o
79 step.size ov
80 step.time ov
81 move.obj onnnf
82 move.obj.v ovvnf
83 follow.ego onf
84 wander o
85 normal.motion o
86 set.dir ov
87 get.dir ov
88 ignore.blocks o
89 observe.blocks o
90 block nnnn
91 unblock -
92 get i
93 get.v v
94 drop i
95 put iv
96 put.v vv
97 get.room.v vv
98 load.sound n
99 sound nf
100 stop.sound -
101 print m
102 print.v v
103 display nnm
104 display.v vvv
105 clear.lines nnn
106 text.screen -
107 graphics -
108 set.cursor.char m
109 set.text.attribute nn
110 shake.screen n
111 configure.screen nnn
112 status.line.on -
113 status.line.off -
114 set.string sm
115 get.string smnnn
116 word.to.string ws
117 parse s
118 get.num mv
119 prevent.input -
120 accept.input -
121 set.key nnc
122 add.to.pic nnnnnnn
123 add.to.pic.v vvvvvvv
124 status -
125 save.game -
126 restore.game -
127 init.disk -
128 restart.game -
129 show.obj n
130 random nnv
131 program.control -
132 player.control -
133 obj.status.v v
134 quit n
135 show.mem -
136 pause -
137 echo.line -
138 cancel.line -
139 init.joy -
140 toggle.monitor -
141 version -
142 script.size n
143 set.game.id m
144 log m
145 set.scan.start -
146 reset.scan.start -
147 reposition.to onn
148 reposition.to.v ovv
149 trace.on -
150 trace.info nnn
151 print.at mnnn
152 print.at.v vnnn
153 discard.view.v v
154 clear.text.rect nnnnn
155 set.upper.left nn
156 set.menu m
157 set.menu.item mc
158 submit.menu -
159 enable.item c
160 disable.item c
161 menu.input -
162 show.obj.v v
163 open.dialogue -
164 close.dialogue -
165 mul.n vn
166 mul.v vv
167 div.n vn
168 div.v vv
169 close.window -
170 set.simple n
171 push.script -
172 pop.script -
173 hold.key -
174 set.pri.base n
175 discard.sound n
176 hide.mouse -
177 allow.menu n
178 show.mouse -
179 fence.mouse nnnn
180 mouse.posn vv
181 release.key -
182 adj.ego.move.to.x.y -)";
// The test commands in the same three columns as the actions. Their opcodes are a numbering of
// their own that starts again at 0, so 7 is isset here and subn above. The star marks the command
// whose argument count is not fixed by the table; its arguments are tried in Structure.
const char* const TESTS = R"(
0 false -
1 equaln vn
2 equalv vv
3 lessn vn
4 lessv vv
5 greatern vn
6 greaterv vv
7 isset f
8 issetv v
9 has i
10 obj.in.room iv
11 posn onnnn
12 controller c
13 have.key -
14 said *
15 compare.strings ss
16 obj.in.box onnnn
17 center.posn onnnn
18 right.posn onnnn
19 in.motion.using.mouse -)";

// types holds one letter per argument, so its length is the argument count, and it is empty for a
// command without arguments.
struct Row {
    int opcode;
    std::string name;
    std::string types;
};

// Splits a table at white space, three words to a row, so the newline that opens the raw string
// does no harm and a name must not contain a space. A malformed row ends the reading early without
// an error, which is why the callers check the number of rows.
std::vector<Row> rows(const char* table)
{
    std::vector<Row> out;
    std::istringstream in(table);
    Row row;
    // The last row has no newline after it. Reading its third word reaches the end of the stream
    // but still succeeds, so the row is kept.
    while (in >> row.opcode >> row.name >> row.types)
        out.push_back({row.opcode, row.name, row.types == "-" ? "" : row.types});
    return out;
}

// An argument as the listing writes it; message 1 of the logic is "Hi".
std::string argument(char type, int value)
{
    // A number is the one type written without a letter: argument('n', 10) gives 10, while
    // argument('v', 10) gives v10.
    if (type == 'n')
        return std::to_string(value);
    // A message that exists is shown as its quoted text. One that does not exist falls back to its
    // number, as in m9.
    if (type == 'm')
        return value == 1 ? "\"Hi\"" : "m" + std::to_string(value);
    // The remaining type letters serve as the printed prefix themselves, as in f12 or o10.
    return std::string(1, type) + std::to_string(value);
}

// Builds code bytes and expected text side by side from the same row, so the table is the single
// source of both.
TEST(LogicListing, EveryActionCommand)
{
    // Each command with distinct arguments (a message argument names message
    // 1), then return: a wrong argument count shows as a wrong next line.
    std::vector<Row> actions = rows(ACTIONS);
    // Opcodes 0 to 182 make 183 rows. The test stops here if a row was lost, since the loop would
    // otherwise pass without trying the missing command.
    ASSERT_EQ(actions.size(), 183u);
    for (const Row& row : actions) {
        SCOPED_TRACE(row.name);
        Bytes code = {static_cast<std::uint8_t>(row.opcode)};
        std::string expected = row.name + "(";
        for (std::size_t k = 0; k < row.types.size(); k++) {
            // Arguments count up from 10, so two that changed places would show. For move.obj the
            // code is 51 0A 0B 0C 0D 0E 00 and the listing reads move.obj(o10, 11, 12, 13, f14);
            // followed by return();.
            int value = row.types[k] == 'm' ? 1 : static_cast<int>(10 + k);
            code.push_back(static_cast<std::uint8_t>(value));
            expected += (k ? ", " : "") + argument(row.types[k], value);
        }
        code.push_back(0x00);
        expected += ");\nreturn();\n";
        // "Hi" is the sole message of the logic, which is why a message argument has to be 1 to be
        // listed as text.
        EXPECT_EQ(codeOf(gw::makeLogic(code, {"Hi"})), expected);
    }
}

// Puts each test command alone into an if whose block holds a return, with a second return after
// the block. A wrong argument count would misplace the closing FF and spoil the lines that follow.
TEST(LogicListing, EveryTestCommand)
{
    std::vector<Row> tests = rows(TESTS);
    ASSERT_EQ(tests.size(), 20u);
    for (const Row& row : tests) {
        if (row.types == "*")
            continue;  // said: below
        SCOPED_TRACE(row.name);
        // FF opens the list of tests, and the opcode that follows is looked up among the tests,
        // not the actions.
        Bytes code = {0xFF, static_cast<std::uint8_t>(row.opcode)};
        std::string expected = "if (" + row.name + "(";
        for (std::size_t k = 0; k < row.types.size(); k++) {
            // Arguments count up from 20 and so stay clear of FC, FD and FF, which have a meaning
            // of their own inside a test list. Argument bytes of FF are tried in Structure.
            code.push_back(static_cast<std::uint8_t>(20 + k));
            expected += (k ? ", " : "") + argument(row.types[k], static_cast<int>(20 + k));
        }
        // FF closes the tests, 01 00 is the block length with the low byte first, the next 00 is
        // the return inside the block and the last 00 the return after it. For equaln the whole
        // code is FF 01 14 15 FF 01 00 00 00.
        code.insert(code.end(), {0xFF, 0x01, 0x00, 0x00, 0x00});
        expected += ")) {\n  return();\n}\nreturn();\n";
        EXPECT_EQ(codeOf(gw::makeLogic(code, {})), expected);
    }
}

// listing holds the code lines alone, as codeOf cuts them out. The head line and the messages are
// not compared here.
struct Case {
    const char* name;
    const char* code;  // hex
    const char* listing;
};

// Block lengths and jump offsets both count from the byte after their own two-byte field. A jump
// that closes an if block is listed as an else when its target fits the blocks around it, and as a
// goto with a label otherwise.
TEST(LogicListing, Structure)
{
    // Offsets are signed. In the loop case the jump ends at byte 16 and FFF3 is -13, so Label1
    // stands at byte 3, before addn. Overruns are measured from the end that was really available:
    // with 15 bytes of code the outer block should end at 16 and the inner one at 21, hence 1 and
    // 6 bytes. Unknown byte B7 is 183, one past the last action. Labels are numbered by address,
    // so a goto to byte 7 gets Label2 although it comes before the goto to byte 6.
    const Case cases[] = {
        {"said with no word and with three", "FF 0E 00 FF 01 00 00 FF 0E 03 01 00 2C 01 FF FF FF 01 00 00",
            "if (said()) {\n  return();\n}\nif (said(1, 300, 65535)) {\n  return();\n}\n"},
        {"argument bytes FF inside the tests", "FF 01 FF FF 0B FF FF FF FF FF FF 01 00 00",
            "if (equaln(v255, 255) && posn(o255, 255, 255, 255, 255)) {\n  return();\n}\n"},
        {"an empty test list", "FF FF 00 00 00", "if () {\n}\nreturn();\n"},
        {"negation: once for several, of a group's first test, dropped at the end",
            "FF FD FD 07 01 FD FC 07 02 FD 07 03 FC 07 04 FD FF 00 00",
            "if (!isset(f1) && (!isset(f2) || !isset(f3)) && isset(f4)) {\n}\n"},
        {"an empty group and one left open", "FF FC FC FC 07 01 07 02 FF 00 00",
            "if (() && (isset(f1) || isset(f2))) {\n}\n"},
        // if (f1) { if (f2) { A } else { B } } else { C }
        {"else at two depths", "FF 07 01 FF 10 00 FF 07 02 FF 05 00 0C 0A FE 02 00 0C 0B FE 02 00 0C 0C 00",
            "if (isset(f1)) {\n  if (isset(f2)) {\n    set(f10);\n  } else {\n    set(f11);\n  }\n} else {\n"
            "  set(f12);\n}\nreturn();\n"},
        // if (f1) { if (f2) { A } else { goto end } } else { C } end:
        {"else at two depths, the inner else ending in a goto",
            "FF 07 01 FF 11 00 FF 07 02 FF 05 00 0C 0A FE 03 00 FE 05 00 FE 02 00 0C 0C 00",
            "if (isset(f1)) {\n  if (isset(f2)) {\n    set(f10);\n  } else {\n    goto(Label1);\n  }\n} else {\n"
            "  set(f12);\n}\nLabel1:\nreturn();\n"},
        // The jump that ends an inner else block is that block's: the outer
        // block ends with the inner if, so it takes no else, whether the
        // jump goes to the outer block's end or past what follows it.
        {"an inner else's goto to the outer block's end", "FF 07 01 FF 0C 00 FF 07 02 FF 03 00 FE 03 00 FE 00 00 00",
            "if (isset(f1)) {\n  if (isset(f2)) {\n  } else {\n    goto(Label1);\n  }\n}\nLabel1:\nreturn();\n"},
        {"an inner else's goto past what follows the outer block", "FF FF 0A 00 FF FF 03 00 FE 03 00 FE 02 00 01 05 00",
            "if () {\n  if () {\n  } else {\n    goto(Label1);\n  }\n}\nincrement(v5);\nLabel1:\nreturn();\n"},
        // if (f1) { A } else if (f2) { B } else { C }
        {"an else-if chain", "FF 07 01 FF 05 00 0C 0A FE 0D 00 FF 07 02 FF 05 00 0C 0B FE 02 00 0C 0C 00",
            "if (isset(f1)) {\n  set(f10);\n} else {\n  if (isset(f2)) {\n    set(f11);\n  } else {\n    set(f12);\n  "
            "}\n}\nreturn();\n"},
        {"an empty else", "FF 07 01 FF 05 00 0C 0A FE 00 00 00",
            "if (isset(f1)) {\n  set(f10);\n} else {\n}\nreturn();\n"},
        // A jump out of the block past what follows it, but to an instruction: goto.
        {"a jump past an if that it would split", "FF 07 01 FF 03 00 FE 06 00 FF 07 02 FF 02 00 0C 00",
            "if (isset(f1)) {\n  goto(Label1);\n}\nif (isset(f2)) {\nLabel1:\n  set(f0);\n}\n"},
        {"a loop: a backward jump and its label", "03 1E 00 05 1E 01 FF 03 1E 03 FF 03 00 FE F3 FF 00",
            "assignn(v30, 0);\nLabel1:\naddn(v30, 1);\nif (lessn(v30, 3)) {\n  goto(Label1);\n}\nreturn();\n"},
        {"a jump into an instruction, and one before the code", "FE 01 00 03 01 02 FE F5 FF",
            "goto(0x0004);  // no instruction starts there\nassignn(v1, 2);\ngoto(-0x0002);  // no instruction starts "
            "there\n"},
        {"a jump to the end of the code", "FE 01 00 00", "goto(Label1);\nreturn();\nLabel1:\n"},
        {"labels numbered by their targets", "FE 04 00 FE 00 00 00 00",
            "goto(Label2);\ngoto(Label1);\nLabel1:\nreturn();\nLabel2:\nreturn();\n"},
        {"unknown bytes", "B7 FD FF 07 01 20 00",
            "// unknown byte B7\n// unknown byte FD\n// unknown test byte 20: FF "
            "07 01 20\nreturn();\n"},
        {"blocks that run past their blocks", "FF 07 01 FF 0A 00 FF 07 02 FF 09 00 00 00 00",
            "if (isset(f1)) {\n  if (isset(f2)) {\n    return();\n    return();\n    return();\n  }\n  // block cut: "
            "it "
            "ran 6 bytes past its end\n}\n// block cut: it ran 1 bytes past its end\n"},
        {"an instruction cut by the end of its block", "FF 07 01 FF 02 00 03 01 00",
            "if (isset(f1)) {\n  // cut: 03 01\n}\nreturn();\n"},
        {"tests cut by the end of the code", "FF 07 01 FD", "// cut: FF 07 01 FD\n"},
    };
    // The logics are made without messages, and a failing case does not stop the ones after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codeOf(gw::makeLogic(gw::hex(c.code), {})), c.listing);
    }
}

// The two ways of storing messages may differ in the listing by one word of the head line and
// nothing else.
TEST(LogicListing, PlainAndEncipheredMessagesListAlike)
{
    // Chosen for the escapes: an empty text, quotes, a backslash, a newline and two unprintable
    // bytes, one at each end of the ASCII range.
    const std::vector<std::string> messages = {"A", "", "Say \"hi\" \\ now\n\x01\x7F", "The end."};
    // Four print commands, for messages 1, 2, 3 and 9, then return: 9 bytes, the count in the head
    // line. Message 9 does not exist, and message 4 exists but is not printed by the code, so it
    // appears in the message list alone.
    const Bytes code = gw::hex("65 01 65 02 65 03 65 09 00");
    std::string plain = list(gw::makeLogic(code, messages));
    std::string enciphered = list(gw::makeLogicV2(code, messages, KEY));
    const std::string head = "// LOGIC.1: 9 bytes of code, 4 messages ";
    EXPECT_EQ(plain.substr(0, plain.find('\n')), head + "(plain)");
    EXPECT_EQ(enciphered.substr(0, enciphered.find('\n')), head + "(enciphered)");
    // Compared from the first newline on, which leaves out the word plain or enciphered.
    EXPECT_EQ(plain.substr(plain.find('\n')), enciphered.substr(enciphered.find('\n')));
    EXPECT_EQ(plain.substr(plain.find('\n') + 1),
        "print(\"A\");\nprint(\"\");\nprint(\"Say \\\"hi\\\" \\\\ now\\n\\x01\\x7F\");\nprint(m9);\nreturn();\n\n"
        "#message 1 \"A\"\n#message 2 \"\"\n#message 3 \"Say \\\"hi\\\" \\\\ now\\n\\x01\\x7F\"\n#message 4 \"The "
        "end.\"\n");
}

TEST(LogicListing, MessagesThatAreNotWhole)
{
    // Code "00"; section: 4 messages, pointers 0 (none), past the end, to
    // "ok", and one with no terminator before the end of the file.
    Bytes logic = gw::hex("01 00 00  04 00 00  00 00 40 00 0A 00 0D 00  6F 6B 00 6E 6F");
    // Pointers count from byte 4, just after the message count. Pointer 0A leads to byte 14, where
    // "ok" begins, and 0D to byte 17, where "no" runs into the end of the file. Pointer 40 would
    // be byte 68 of a file of 19.
    LogicListing listing = listLogic(logic, "LOGIC.9", KEY);
    // Message 1 has pointer 0 and gets no line, yet the others keep their numbers.
    EXPECT_EQ(listing.text,
        "// LOGIC.9: 1 bytes of code, 4 messages (plain)\nreturn();\n\n#message 2  // points past the "
        "end\n#message 3 \"ok\"\n#message 4 \"no\"  // unterminated\n");
    // Faults in the message section are noted in the text but do not set the flag.
    EXPECT_FALSE(listing.damaged);
}

TEST(LogicListing, DamagedFiles)
{
    // Carries the whole listing, head line included, since the head line is where a short file is
    // reported.
    struct Damaged {
        const char* name;
        Bytes logic;
        std::string listing;
    };
    // A file too short for the two-byte code length gives a head line and nothing more. In the cut
    // case the length field says 10 but 3 bytes follow: 0C 01 lists as set(f1), and 03 lacks its
    // two arguments.
    const Damaged cases[] = {
        {"an empty file", {}, "// LOGIC.1: no code (a file of 0 bytes)\n"},
        {"one byte", {0x05}, "// LOGIC.1: no code (a file of 1 bytes)\n"},
        {"code cut by the end of the file", gw::hex("0A 00 0C 01 03"),
            "// LOGIC.1: 10 bytes of code, 0 messages (plain), code cut at 3 of 10 bytes\nset(f1);\n// cut: 03\n\n"},
        {"no message section", gw::hex("01 00 00"), "// LOGIC.1: 1 bytes of code, 0 messages (plain)\nreturn();\n\n"},
    };
    for (const Damaged& c : cases) {
        SCOPED_TRACE(c.name);
        LogicListing listing = listLogic(c.logic, "LOGIC.1", KEY);
        EXPECT_EQ(listing.text, c.listing);
        // The expected flag is chosen by the case's name, so renaming "no message section" here
        // means changing the comparison too. A logic that ends right after its code counts as
        // whole.
        EXPECT_EQ(listing.damaged, std::string(c.name) != "no message section");
    }
}

// A small compiler of structured code, as the game's compiler writes it:
// an if with an else ends its block with a jump over the else block. A
// goto (to the return at the end of the code) stands in the middle of a
// block or last in an else block, never where it could read as an else.
struct Source {
    // The test must seed this before it calls compile, or each program would come from the
    // generator's default seed.
    std::mt19937 random;
    Bytes code;
    std::string listing;
    // The target of a goto is not known until the outermost block is finished, so the positions
    // are kept here and filled in by compile.
    std::vector<std::size_t> gotos;  // where each goto's offset is to go
    // Counts the set and if statements together, so neighbouring lines have different flags and a
    // misplaced line shows. Taken modulo 250, a flag fits in one byte and stays below FC, FD, FE
    // and FF.
    int flags = 0;

    // Gives 0 to n - 1, and n must be at least 1. The standard leaves the distribution's method to
    // the library, so a seed that fails with one standard library may give another program with a
    // different one.
    int draw(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

    void line(int depth, const std::string& text) { listing += std::string(2 * depth, ' ') + text + "\n"; }

    // Overwrites two bytes that are already in place, low byte first. Bits above the sixteenth are
    // lost, so a block must stay shorter than 65536 bytes.
    void put16(std::size_t at, std::size_t value)
    {
        code[at] = static_cast<std::uint8_t>(value);
        code[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }

    void block(int depth, bool elseBlock)
    {
        // From 0 to 3 statements, so empty blocks and empty else blocks occur as well.
        const int statements = draw(4);
        for (int i = 0; i < statements; i++) {
            const bool last = i == statements - 1;
            // From depth 6 on, the kinds that nest are not drawn. This ends the recursion and
            // gives the levels 0 to 6.
            const int kind = draw(depth < 6 ? 4 : 2);
            // A goto drawn as the last statement of a block that is not an else block becomes a
            // set, because a jump in that place would list as an else.
            if (kind == 0 || (kind == 1 && last && !elseBlock)) {
                const int flag = ++flags % 250;
                code.insert(code.end(), {0x0C, static_cast<std::uint8_t>(flag)});
                line(depth, "set(f" + std::to_string(flag) + ");");
            } else if (kind == 1) {
                // The offset begins one byte after the FE opcode.
                gotos.push_back(code.size() + 1);
                code.insert(code.end(), {0xFE, 0x00, 0x00});
                line(depth, "goto(Label1);");
            } else {
                ifElse(depth, draw(2) == 0);
            }
        }
    }

    void ifElse(int depth, bool withElse)
    {
        const int flag = ++flags % 250;
        // The test is isset (07) on one flag. The two zero bytes hold the place of the block
        // length until the block has been written.
        code.insert(code.end(), {0xFF, 0x07, static_cast<std::uint8_t>(flag), 0xFF, 0x00, 0x00});
        const std::size_t length = code.size() - 2;
        line(depth, "if (isset(f" + std::to_string(flag) + ")) {");
        block(depth + 1, false);
        if (!withElse) {
            // Counts the bytes after the length field. With a single set in the block and the if
            // at byte 0, the length stands at 4 and the code is 8 bytes long: 8 - 4 - 2 = 2.
            put16(length, code.size() - length - 2);
            line(depth, "}");
            return;
        }
        // The jump has to be added before the length is set, since it belongs to the block. With
        // the same single set this makes 11 - 4 - 2 = 5, the 05 00 of the else cases in Structure.
        code.insert(code.end(), {0xFE, 0x00, 0x00});
        put16(length, code.size() - length - 2);
        const std::size_t jump = code.size() - 2;
        line(depth, "} else {");
        block(depth + 1, true);
        // The jump's offset is the size of the else block, and 0 when that block is empty.
        put16(jump, code.size() - jump - 2);
        line(depth, "}");
    }

    // The whole code: a block, then return(), which every goto jumps to.
    void compile()
    {
        block(0, false);
        // Must run before the return is added: until then the code size is the address of that
        // return, the common target. An offset is that address less the end of its own two bytes.
        for (std::size_t at : gotos)
            put16(at, code.size() - at - 2);
        // A listing shows a label just where a jump needs one, so the line depends on there being
        // a goto.
        if (!gotos.empty())
            listing += "Label1:\n";
        code.push_back(0x00);
        listing += "return();\n";
    }
};

TEST(LogicListing, GeneratedCodeWithElseAtEveryDepth)
{
    // Structured code of up to seven levels, ifs with and without else in
    // every place, gotos in the middle of blocks and at the ends of else
    // blocks: each lists as its source reads.
    for (std::uint32_t seed = 1; seed <= 3000; seed++) {
        // A new object for each seed, so that code, listing, goto positions and flag count start
        // empty.
        Source source;
        source.random.seed(seed);
        source.compile();
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Stops at the first seed that fails, and the trace names it so that the program can be
        // built again.
        ASSERT_EQ(codeOf(gw::makeLogic(source.code, {})), source.listing);
    }
}

TEST(LogicListing, NestingOfAnyDepth)
{
    // Thousands of ifs, each inside the one before: no recursion to run out of.
    const int depth = 2000;
    // Built from the inside out: the innermost return first, then one if wrapped around the result
    // at each turn.
    Bytes block = {0x00};
    for (int i = 0; i < depth; i++) {
        // The new bytes are zero, so byte 1, which is not set below, is test 0, false(). The five
        // bytes in front are thus FF 00 FF and the length. The largest length is 1 + 5 * 1999 =
        // 9996, well within 16 bits.
        Bytes outer(5 + block.size());
        outer[0] = 0xFF;
        outer[2] = 0xFF;
        outer[3] = static_cast<std::uint8_t>(block.size());
        outer[4] = static_cast<std::uint8_t>(block.size() >> 8);
        std::copy(block.begin(), block.end(), outer.begin() + 5);
        block = std::move(outer);
    }
    std::string code = codeOf(gw::makeLogic(block, {}));
    // 2000 opening lines, 2000 closing braces and one return: 4001 lines.
    EXPECT_EQ(static_cast<int>(std::count(code.begin(), code.end(), '\n')), 2 * depth + 1);
    // The return sits at level 2000 with two spaces a level, which shows that the indent follows
    // the nesting all the way in.
    EXPECT_NE(code.find(std::string(2 * depth, ' ') + "return();\n"), std::string::npos);
}

TEST(LogicListing, AnyBytesGiveAListing)
{
    // The seed is fixed and the generator is used without a distribution, so the bytes are the
    // same on each run and with each standard library.
    std::mt19937 rng(5);
    for (int round = 0; round < 300; round++) {
        Bytes logic(rng() % 400);
        for (auto& b : logic)
            b = static_cast<std::uint8_t>(rng());
        // In even rounds the length field is made to fit the file. Up to 257 bytes the code then
        // fills the rest; beyond that just the low byte is kept, so a file of 300 bytes has 42
        // bytes of code and the remainder is read as messages. Odd rounds keep a random length,
        // which may point far past the end.
        if (logic.size() >= 2 && round % 2 == 0) {
            logic[0] = static_cast<std::uint8_t>(logic.size() - 2);
            logic[1] = 0;
        }
        LogicListing listing = listLogic(logic, "LOGIC.1", KEY);
        // rfind with position 0 tests whether the text begins with the head line, without
        // searching further. What the bytes list as is not checked.
        ASSERT_EQ(listing.text.rfind("// LOGIC.1: ", 0), 0u);
        ASSERT_EQ(listing.text.back(), '\n');
    }
}

}  // namespace
