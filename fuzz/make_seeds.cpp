// Writes the fuzz targets' seed inputs, made by the test-side game writer:
// make_seeds FOLDER writes FOLDER/<target>/<seed>.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "art.h"
#include "fixture_game.h"
#include "game_writer.h"
#include "sound/sound_midi.h"

namespace {

// Each seed is one file straight inside its target's folder. The replay program reads only the
// regular files directly in the folders it is given, so a name must not contain a slash that would
// put the seed deeper.
void seed(
    const std::filesystem::path& folder, const std::string& target, const std::string& name, const gw::Bytes& bytes)
{
    gw::writeFiles(folder / target, {{name, bytes}});
}

// Puts the length in front as two bytes, low byte first: 600 becomes 58 02. A length above 65535
// would lose its upper bits. The bytes come in by value, so the caller's own copy stays as it was.
gw::Bytes lengthFirst(std::size_t length, gw::Bytes bytes)
{
    bytes.insert(bytes.begin(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)});
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: make_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    gw::FixtureGame demo = gw::fixtureGame();

    gw::Bytes text = gw::makeText(1, 600);
    // The length in front is that of the plain text, not of the encoded bytes after it.
    seed(folder, "fuzz_lzw", "text", lengthFirst(text.size(), gw::lzwEncode(text)));
    seed(folder, "fuzz_lzw", "worked-example", gw::hex("07 00 00 83 08 11 48 30 20"));
    seed(folder, "fuzz_lzw", "looping", gw::hex("64 00 00 83 0C 14 38 30 20"));
    // The round trip starts from plain text, so this seed is neither encoded nor given a length.
    seed(folder, "fuzz_lzw_roundtrip", "text", text);
    // The parentheses matter: they ask for 3000 copies of x, where braces would list two elements.
    seed(folder, "fuzz_lzw_roundtrip", "run", gw::Bytes(3000, 'x'));
    seed(folder, "fuzz_picture", "picture", gw::compressPicture(gw::makePicture(3, 500)));
    seed(folder, "fuzz_picture", "worked-example", gw::hex("F0 3F 61 02 0F 25 FF"));
    seed(folder, "fuzz_logic", "logic", demo.extracted["LOGIC/LOGIC.2"]);
    seed(folder, "fuzz_logic", "worked-example",
        gw::hex("05 00 AA BB CC DD EE 02 0C 00 11 22 33 44 48 69 00 74 68 65 72 65 99 98"));
    // The doubled backslashes leave single ones in the seed, so the listing holds the four
    // characters \x7F and not the byte 0x7F.
    seed(folder, "fuzz_logic_assembler", "listing",
        gw::bytesOf("// LOGIC.1: 30 bytes of code, 2 messages (plain)\nif (isset(f1) && (said(1, 2) || !has(i3))) {\n"
                    "  print(\"Hi\");\n} else {\n  goto(Label1);\n}\nassignn(v1, 0x2);\nLabel1:\nreturn();\n\n"
                    "#message 1 \"Hi\"\n#message 2 \"a \\\"quote\\\" and \\x7F\\n\"\n"));
    seed(folder, "fuzz_logic_assembler", "enciphered",
        gw::bytesOf("// X: 2 bytes of code, 3 messages (enciphered)\nprint(\"new\");\nset.view(o1, 2);\n"));
    seed(folder, "fuzz_vocabulary", "demo", demo.files["WORDS.TOK"]);
    // kro-pack's inputs: the type first (4 for WORDS.TXT), then the file.
    for (const auto& [name, bytes] : demo.extracted) {
        // The index in this table is the type byte written into the seed, so the order must not
        // change.
        const char* types[] = {"LOGIC/", "PICTURE/", "VIEW/", "SOUND/", "WORDS.TXT"};
        for (std::uint8_t type = 0; type < 5; type++) {
            // A search from the end that may start only at position 0 is a prefix test. A name
            // that matches no prefix gets no seed.
            if (name.rfind(types[type], 0) != 0)
                continue;
            // The braces make a list of one byte that holds the type, not a list of that many
            // bytes.
            gw::Bytes input = {type};
            input.insert(input.end(), bytes.begin(), bytes.end());
            std::string label = name;
            // LOGIC/LOGIC.2 becomes LOGIC-LOGIC.2, a single file name.
            std::replace(label.begin(), label.end(), '/', '-');
            seed(folder, "fuzz_pack", label, input);
        }
    }
    // The renderer gets the picture as it was made, while the fuzz_picture seed above is
    // compressed first.
    seed(folder, "fuzz_render_picture", "picture", gw::makePicture(7, 800));
    seed(folder, "fuzz_render_picture", "brushes", gw::hex("F0 01 F9 37 FA EF 50 50 F9 12 FA 9F A7 F8 10 10 FF"));
    // A picture listing's fuzz: 0 and a picture, or 1 and a listing.
    for (const auto& [name, picture] : {std::pair{"picture", gw::makePicture(9, 700)},
             std::pair{"damaged", gw::hex("F0 14 F6 A0 10 20 F9 C8 FA 01 02 03 FF 55")}}) {
        gw::Bytes input = picture;
        // The elements of a braced list are const, so the 0 goes into a copy.
        input.insert(input.begin(), 0);
        seed(folder, "fuzz_picture_listing", name, input);
    }
    // A hex escape takes in every hex digit that follows it. Here it ends after 01 because v is
    // not one.
    seed(folder, "fuzz_picture_listing", "listing",
        gw::bytesOf(std::string("\x01visual 4\npen 1 circle splatter\nplot 3:10,10\nrelative 5,5 +1,-0 -6,+7\n"
                                "ycorner 1,1 2 3\nbytes F0 99\nend\n")));
    seed(folder, "fuzz_picture_import", "picture", gw::makePicture(4, 900));
    seed(folder, "fuzz_picture_import", "both screens", gw::hex("F0 02 F2 0A F6 10 10 90 90 10 90 F8 20 80 FF"));
    // A view listing's fuzz: 0 and a view, or 1 and a listing.
    for (const auto& [name, view] :
        {std::pair{"view", gw::makeView(6, 3)}, std::pair{"sprite", gw::spriteView(gw::KEY, true)},
            std::pair{"damaged", gw::hex("01 01 02 05 00 09 00 40 00 01 03 00 02 02 00 13 00 21")}}) {
        gw::Bytes input = view;
        // 0 is even, so the target takes the rest as a view, which must list and assemble back to
        // the same bytes, the damaged one included.
        input.insert(input.begin(), 0);
        seed(folder, "fuzz_view_listing", name, input);
    }
    // The name a.png has 5 characters, so the target's loader gives an image 5 % 5 = 0 wide and 5
    // % 3 = 2 high, with no pixels.
    seed(folder, "fuzz_view_listing", "listing",
        gw::bytesOf(std::string("\x01view 1 1\ndescription \"x\"\nloop 0\ncel 3x2 transparent 0 home 1 mirrored\n"
                                "1'1.\n.2|.\ncel transparent 1 image \"a.png\"\nloop 1 same as 0\nbytes 00\n")));
    seed(folder, "fuzz_render_view", "view", gw::makeView(5, 4));
    seed(folder, "fuzz_render_view", "damaged", gw::hex("01 01 02 00 00 09 00 40 00 01 03 00 02 02 00 13 00 21"));
    // Both LOGIC/ here and SOUND/ further down are 6 characters long, so substr(6) leaves just the
    // file's name.
    for (const char* logic : {"LOGIC/LOGIC.0", "LOGIC/LOGIC.3", "LOGIC/LOGIC.4"})
        seed(folder, "fuzz_logic_listing", std::string(logic).substr(6).c_str(), demo.extracted[logic]);
    // The gallery's page of a logic: 0 and the logic, or 1 and a listing.
    gw::Bytes logicPage = demo.extracted["LOGIC/LOGIC.0"];
    logicPage.insert(logicPage.begin(), 0);
    seed(folder, "fuzz_gallery_page", "logic", logicPage);
    seed(folder, "fuzz_gallery_page", "edited",
        gw::bytesOf("\x01// LOGIC.1: edited\n  Label2:\nnew.room(2);\nset.view(o1, 9);\nsound(255, f1);\n"
                    "goto(Label2);\ngoto(Label3);\ncall(07);\nload.view(3 );\nprint(\"</pre>&\");\n"));
    // A sound listing's fuzz: 0 and a sound, or 1 and a listing.
    for (const char* name : {"SOUND/SOUND.0", "SOUND/SOUND.1"}) {
        gw::Bytes input = demo.extracted[name];
        input.insert(input.begin(), 0);
        seed(folder, "fuzz_sound_listing", std::string(name).substr(6).c_str(), input);
    }
    seed(folder, "fuzz_sound_listing", "listing",
        gw::bytesOf("\x01voice 0 registers 00 80 90\n12 A4 0\n30 C#5=430 4\n20 rest 15\nend\nvoice 1 same as 0\n"
                    "voice 3\n10 white 3 9 registers 00 00 F0\nbytes 00\nvoice 2\nend\n"));
    gw::Bytes objects = gw::makeObject({{"?", 0}, {"a key", 5}, {"?", 0}});
    objects.insert(objects.begin(), 0);
    seed(folder, "fuzz_object_listing", "objects", objects);
    seed(folder, "fuzz_object_listing", "listing",
        gw::bytesOf("\x01animated 16\n0 0 \"?\"\n1 5 \"a key\"\n2 0 same as 0\nbytes 00\n"));
    // These seeds come from the program's own MIDI export, so a change to soundToMidi changes them
    // too.
    seed(folder, "fuzz_midi_import", "tune", soundToMidi(demo.extracted["SOUND/SOUND.0"]).bytes);
    seed(folder, "fuzz_midi_import", "fanfare", soundToMidi(demo.extracted["SOUND/SOUND.1"]).bytes);
    seed(folder, "fuzz_sound_midi", "tune", demo.extracted["SOUND/SOUND.0"]);
    seed(folder, "fuzz_sound_midi", "fanfare", demo.extracted["SOUND/SOUND.1"]);
    seed(folder, "fuzz_sound_wav", "tune", demo.extracted["SOUND/SOUND.0"]);
    // The last voice lasts 6 + 0 + 2 = 8 ticks, longer than the tones' 5, 3 and 4, so it sets the
    // length: 8 * 735 = 5880 samples.
    seed(folder, "fuzz_sound_wav", "noise",
        gw::makeSound({gw::toneNote(5, 1, 0), gw::toneNote(3, 2, 1), gw::toneNote(4, 254, 14),
            gw::hex("06 00 00 07 90  00 00 00 00 93  02 00 00 01 92")}));  // noise notes: rate 3, 0 ticks, rate 1

    // The demo game under the signature G, as the whole-program target reads it.
    gw::Bytes program;
    const gw::Bytes* parts[] = {&demo.files["DEMODIR"], &demo.files["DEMOVOL.0"], &demo.files["DEMOVOL.1"], nullptr,
        &demo.files["OBJECT"], &demo.files["WORDS.TOK"]};
    // All six lengths come before any content, so the first part starts at byte 12. The null part
    // still writes a length of 0, which keeps the later lengths in their places. A part must stay
    // below 65536 bytes to fit its two.
    for (const gw::Bytes* part : parts) {
        std::size_t length = part != nullptr ? part->size() : 0;
        program.push_back(static_cast<std::uint8_t>(length));
        program.push_back(static_cast<std::uint8_t>(length >> 8));
    }
    // The contents follow in the order of their lengths, as nothing else marks where one part
    // ends.
    for (const gw::Bytes* part : parts)
        if (part != nullptr)
            program.insert(program.end(), part->begin(), part->end());
    seed(folder, "fuzz_program", "demo", program);
    return 0;
}
