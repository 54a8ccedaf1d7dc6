// Reads a PNG file back through libpng, for the renderer's tests; and
// writes the drawings the import tests read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/png_writer.h"

namespace kt {

struct PngImage {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    std::vector<PaletteColour> palette;
    std::vector<std::uint8_t> alpha;    // the tRNS entries, if any
    std::vector<std::uint8_t> indices;  // width x height palette indices
    bool ancillary = false;             // a time or text chunk is there
};

bool readPng(const std::string& path, PngImage& image);

// Writes an 8-bit RGBA PNG of width x height, each pixel's red, green, blue
// and alpha from rgba(x, y): a drawing as a paint program saves one.
bool writeRgbaPng(
    const std::string& path, int width, int height, const std::function<std::array<std::uint8_t, 4>(int, int)>& rgba);

}  // namespace kt
