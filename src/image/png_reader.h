// PNG files read into pixels of the 16 colours of the EGA display.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// An image as red, green, blue and alpha bytes a pixel, row by row.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Reads a PNG file's bytes, of any colour type and depth, as 8-bit RGBA.
// False with why when they are not a PNG libpng can read, or the image is
// larger than 4096 x 4096.
bool readPng(std::span<const std::uint8_t> bytes, RgbaImage& image, std::string& why);

// The colour of the 16 nearest to r, g, b (by the squared distance; the
// lower index on a tie).
int nearestColour(std::uint8_t r, std::uint8_t g, std::uint8_t b);
