// Laying out every cel of a VIEW on one sheet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A sheet pixel that no opaque cel pixel covers.
constexpr std::uint8_t TRANSPARENT = 16;
// The largest sheet drawn, in logical pixels.
constexpr std::size_t MAX_SHEET_PIXELS = 16777216;

struct ViewSheet {
    int width = 1;
    int height = 1;
    std::vector<std::uint8_t> pixels;  // width x height, row by row: 0 to 15 or TRANSPARENT
    bool damaged = false;              // something could not be read, or ran past a cel
    bool tooLarge = false;             // the sheet would exceed MAX_SHEET_PIXELS; nothing drawn
};

// One band of cels per loop, top to bottom with a transparent row between;
// the cels of a loop left to right with a transparent column between, each
// standing on the bottom of its band; mirrored where the game mirrors them.
// Never fails: what cannot be read stays transparent and marks the sheet
// damaged.
ViewSheet renderView(const std::uint8_t* viewData, std::size_t viewLen);

// One cel at celPos as drawn in loop loopIndex: its w x h grid, row by row.
struct CelGrid {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> pixels;
};
CelGrid decodeCel(const std::uint8_t* viewData, std::size_t viewLen, std::size_t celPos, int loopIndex, bool& damaged);
