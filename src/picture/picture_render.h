// Drawing a PICTURE in the version-2 form onto its visual and priority screens.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr int SCREEN_WIDTH = 160;
constexpr int SCREEN_HEIGHT = 168;

// Values 0 to 15, row by row from the top: screen[y * SCREEN_WIDTH + x].
using Screen = std::array<std::uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT>;

struct PictureScreens {
    Screen visScreen;
    Screen priScreen;
};

// Interprets picData's picLen bytes as the interpreter does. Never fails:
// any bytes give some pair of screens; the end of the data reads as 0xFF.
void renderPicture(const std::uint8_t* picData, std::size_t picLen, PictureScreens& screens);
