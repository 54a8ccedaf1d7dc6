// The bundled demo game's pictures, views, sounds and object file.
#include "demo_game.h"

#include "art.h"

namespace gw {

namespace {

// Room 1, inside: a ceiling, two side walls and a back wall in perspective
// over a wooden floor, a heavy door in the back wall. The priority screen
// keeps its 4 everywhere: the horizon keeps the player on the floor.
const char* const STONE_ROOM = "F0 00 F6 00 00 14 14 8B 14 9F 00"                        // the ceiling's edges
                               "F6 14 14 14 64 8B 64 8B 14"                              // the back wall
                               "F6 00 78 14 64 F6 8B 64 9F 78"                           // the floor's edges
                               "F6 46 64 46 37 5A 37 5A 64"                              // the door
                               "F6 0A 2D 0A 50 F6 95 2D 95 50"                           // the walls' beams
                               "F0 08 F8 50 0A"                                          // ceiling, dark grey
                               "F0 07 F8 30 32 05 3C 98 3C"                              // the walls, light grey
                               "F0 06 F8 50 8C"                                          // the floor, brown
                               "F0 04 F8 50 50"                                          // the door, red
                               "F0 0E FA 56 46"                                          // its golden knob
                               "F0 00 F6 1E 73 3C 73 F6 64 82 96 82 F6 28 96 6E 96 FF";  // planks

// Room 2 is the fixture's castle: the same picture, seen from outside.

// The player, 7 pixels wide like every cel, so that turning never shifts
// him: walking right (loop 0, mirrored for left in loop 1), towards the
// viewer (loop 2) and away (loop 3).
const std::vector<Cel> FACING_DOWN = {
    {"..666..", ".66C66.", "..CCC..", "...C...", "..444..", ".44444.", "C.444.C", "..444..", "..111..", "..1.1..",
        "..1.1..", "..1.1..", ".00.00."},
    {"..666..", ".66C66.", "..CCC..", "...C...", "..444..", ".44444.", "C.444.C", "..444..", "..111..", "..1.1..",
        "..1.1..", "..1.0..", ".00...."},
    {"..666..", ".66C66.", "..CCC..", "...C...", "..444..", ".44444.", "C.444.C", "..444..", "..111..", "..1.1..",
        "..1.1..", "..0.1..", "....00."},
};
const std::vector<Cel> FACING_UP = {
    {"..666..", ".66666.", "..666..", "...C...", "..444..", ".44444.", "C.444.C", "..444..", "..111..", "..1.1..",
        "..1.1..", "..1.1..", ".00.00."},
    {"..666..", ".66666.", "..666..", "...C...", "..444..", ".44444.", "C.444.C", "..444..", "..111..", "..1.1..",
        "..1.1..", "..1.0..", ".00...."},
    {"..666..", ".66666.", "..666..", "...C...", "..444..", ".44444.", "C.444.C", "..444..", "..111..", "..1.1..",
        "..1.1..", "..0.1..", "....00."},
};

// The door standing open: the dark doorway between the frame's posts, the
// door leaf turned inwards at its side. Drawn with its left at x 71 and its
// base at y 99, inside the frame of STONE_ROOM's door.
const Cel OPEN_DOOR = [] {
    Cel rows;
    for (int y = 0; y < 44; y++)
        rows.push_back(y < 2 ? std::string(19, '0') : "0444" + std::string(15, '0'));
    return rows;
}();

void put16(Bytes& out, std::size_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A view of four loops, as an interpreter turns a walking figure: 0 right,
// 1 left (loop 0's cels mirrored), 2 towards the viewer, 3 away.
Bytes walkingView()
{
    const std::vector<const std::vector<Cel>*> blocks = {&WALKER, &FACING_DOWN, &FACING_UP};
    // The header: version bytes, 4 loops, no description; then the loops'
    // offsets, loops 0 and 1 sharing the first block.
    Bytes out = {0x01, 0x01, 0x04, 0x00, 0x00};
    std::vector<Bytes> loopBlocks;
    for (std::size_t b = 0; b < blocks.size(); b++) {
        const std::vector<Cel>& cels = *blocks[b];
        Bytes block = {static_cast<std::uint8_t>(cels.size())};
        Bytes celData;
        std::size_t next = 1 + 2 * cels.size();
        for (const Cel& cel : cels) {
            put16(block, next);
            // The first block's cels are mirrored in loop 1: their home
            // loop, 0, in bits 4 to 6.
            const Bytes bytes = celBytes(cel, b == 0 ? 0x80 : 0x00);
            celData.insert(celData.end(), bytes.begin(), bytes.end());
            next += bytes.size();
        }
        block.insert(block.end(), celData.begin(), celData.end());
        loopBlocks.push_back(block);
    }
    std::size_t at = out.size() + 2 * 4;
    std::vector<std::size_t> starts;
    for (const Bytes& block : loopBlocks) {
        starts.push_back(at);
        at += block.size();
    }
    for (std::size_t start : {starts[0], starts[0], starts[1], starts[2]})
        put16(out, start);
    for (const Bytes& block : loopBlocks)
        out.insert(out.end(), block.begin(), block.end());
    return out;
}

}  // namespace

Files demoResources()
{
    const std::array<Bytes, 2> tunes = sounds();
    return {
        {"PICTURE/PICTURE.1", hex(STONE_ROOM)},
        {"PICTURE/PICTURE.2", hex(CASTLE)},
        {"VIEW/VIEW.0", walkingView()},
        {"VIEW/VIEW.1", spriteView({OPEN_DOOR}, false)},
        {"SOUND/SOUND.0", tunes[0]},
        {"SOUND/SOUND.1", tunes[1]},
        // No inventory: the first object, "?", as every game has.
        {"OBJECT.NEW", makeObject({{"?", 0}})},
    };
}

}  // namespace gw
