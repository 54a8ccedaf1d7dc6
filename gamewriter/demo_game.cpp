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

// A view of four loops, as an interpreter turns a walking figure: 0 right,
// 1 left (loop 0's cels mirrored: their home loop, 0, and the mirror bit),
// 2 towards the viewer, 3 away.
Bytes walkingView()
{
    ViewData view;
    view.loops.resize(4);
    for (const Cel& cel : WALKER)
        view.loops[0].cels.push_back(celOf(cel, 0x80));
    view.loops[1].sameAs = 0;
    for (const Cel& cel : FACING_DOWN)
        view.loops[2].cels.push_back(celOf(cel, 0x00));
    for (const Cel& cel : FACING_UP)
        view.loops[3].cels.push_back(celOf(cel, 0x00));
    return writeView(view);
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
