// Reads a PNG file back through libpng, for the renderer's tests.
#pragma once

#include <cstdint>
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

}  // namespace kt
