// The version-2 PICTURE: its command bytes, the bounds of its arguments and
// its pen's bits, for the renderer, the listing and the assembler alike.
#pragma once

#include <cstdint>

namespace picture {

// A byte from 0xF0 up is a command; a byte below is data, an argument of the
// command before it.
constexpr int FIRST_COMMAND = 0xF0;
constexpr std::uint8_t SET_VISUAL = 0xF0;     // the visual colour (its byte's low nibble), visual drawing on
constexpr std::uint8_t VISUAL_OFF = 0xF1;     // visual drawing off
constexpr std::uint8_t SET_PRIORITY = 0xF2;   // the priority colour, priority drawing on
constexpr std::uint8_t PRIORITY_OFF = 0xF3;   // priority drawing off
constexpr std::uint8_t Y_CORNER = 0xF4;       // a point, then alternate y and x: vertical first
constexpr std::uint8_t X_CORNER = 0xF5;       // a point, then alternate x and y: horizontal first
constexpr std::uint8_t ABSOLUTE_LINE = 0xF6;  // points joined by lines
constexpr std::uint8_t RELATIVE_LINE = 0xF7;  // a point, then one byte a step
constexpr std::uint8_t FILL = 0xF8;           // a flood fill from each point
constexpr std::uint8_t SET_PEN = 0xF9;        // the pen: its byte's bits below
constexpr std::uint8_t PLOT = 0xFA;           // the pen at each point (a texture byte first, when it splatters)
constexpr std::uint8_t PICTURE_END = 0xFF;

// The screen's last column and row: an argument above is drawn there.
constexpr int LAST_X = 159;
constexpr int LAST_Y = 167;

// The pen's byte: its size 0 to 7, a rectangle instead of a circle, splatter
// instead of solid. Its other bits mean nothing.
constexpr int PEN_SIZE = 0x07;
constexpr int PEN_RECTANGLE = 0x10;
constexpr int PEN_SPLATTER = 0x20;
constexpr int PEN_BITS = PEN_SIZE | PEN_RECTANGLE | PEN_SPLATTER;

// A relative step's byte: bits 4-6 across, negative with bit 7; bits 0-2
// down, negative with bit 3. A byte from 0xF0 up is a command, so a step
// of 7 to the left cannot be written.
constexpr int STEP_LEFT = 0x80;
constexpr int STEP_UP = 0x08;

}  // namespace picture
