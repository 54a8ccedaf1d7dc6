// The art of the demo and the fixture game: pictures as drawing commands,
// sprites drawn as rows of colours, tunes as notes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game_writer.h"
#include "view/view_write.h"

namespace gw {

// Version-2 pictures, as hexadecimal drawing commands: a house by a river,
// a castle with its gate closed, a path north along a river.
extern const char* const SCENE;
extern const char* const CASTLE;
extern const char* const RIVER_PATH;

// Sprites, a row of art per string: a hexadecimal digit is that colour,
// '.' is transparent.
using Cel = std::vector<std::string>;
// A figure walking right: standing, then a stride with each leg forward.
extern const std::vector<Cel> WALKER;
// A golden key; a torch whose flame flickers.
extern const std::vector<Cel> KEY;
extern const std::vector<Cel> TORCH;

// A cel of the art for the view writer: '.' transparent (colour 3), third
// its home loop and mirror bits.
ViewCel celOf(const Cel& art, std::uint8_t third);
// A view of one loop of cels; with mirrored, a second loop shares the first
// loop's cels and shows them mirrored.
Bytes spriteView(const std::vector<Cel>& cels, bool mirrored);

// The opening of the Ode to Joy over a bass line and a quiet beat; a short
// fanfare on one voice.
std::array<Bytes, 2> sounds();

}  // namespace gw
