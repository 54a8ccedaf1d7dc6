// Drawing a PICTURE in the version-2 form onto its visual and priority screens.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

constexpr int SCREEN_WIDTH = 160;
constexpr int SCREEN_HEIGHT = 168;

// Values 0 to 15, row by row from the top: screen[y * SCREEN_WIDTH + x].
using Screen = std::array<std::uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT>;

struct PictureScreens {
    Screen visScreen;
    Screen priScreen;
};

// The interpreter's line from x1,y1 to x2,y2: error counters that start at
// half the major axis, both end points drawn, in the order given. visit(x,
// y) sees each pixel and returns whether to go on; false when it stopped.
// The renderer draws by it, and the import checks its lines by it.
template <typename Visit> bool forLinePixels(int x1, int y1, int x2, int y2, Visit visit)
{
    const int dx = std::abs(x2 - x1);
    const int dy = std::abs(y2 - y1);
    const int sx = x2 < x1 ? -1 : 1;
    const int sy = y2 < y1 ? -1 : 1;
    // The minor axis moves when the counter, dx / 2 + i * dy, passes dx:
    // (dx / 2 + i * dy) / dx, without a division a pixel.
    if (dx >= dy) {
        if (dx == 0)
            return visit(x1, y1);
        int y = y1;
        int counter = dx / 2;
        for (int i = 0; i <= dx; i++) {
            if (!visit(x1 + sx * i, y))
                return false;
            counter += dy;
            if (counter >= dx) {
                counter -= dx;
                y += sy;
            }
        }
    } else {
        int x = x1;
        int counter = dy / 2;
        for (int i = 0; i <= dy; i++) {
            if (!visit(x, y1 + sy * i))
                return false;
            counter += dx;
            if (counter >= dy) {
                counter -= dy;
                x += sx;
            }
        }
    }
    return true;
}

// Interprets picData's picLen bytes as the interpreter does. Never fails:
// any bytes give some pair of screens; the end of the data reads as 0xFF.
void renderPicture(const std::uint8_t* picData, std::size_t picLen, PictureScreens& screens);
