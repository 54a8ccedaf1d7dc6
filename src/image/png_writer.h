// 8-bit indexed PNG files in the 16 colours of the EGA display.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct PaletteColour {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};
extern const std::array<PaletteColour, 16> egaPalette;

// Writes width x height logical pixels (indices 0 to 15, and with
// transparency also 16, fully transparent) to path. Wide doubles every pixel
// across, as the interpreter's pixels are two display pixels wide. The file
// is complete or not there; false when it cannot be written, with the
// system's reason (an errno value) in error when it is given.
bool writePng(const std::string& path, int width, int height, const std::uint8_t* pixels, bool withTransparency,
    bool wide, int* error = nullptr);
