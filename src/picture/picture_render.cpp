// Drawing a PICTURE in the version-2 form onto its visual and priority screens.
#include "picture/picture_render.h"

#include "picture/picture_format.h"

using namespace picture;

namespace {

// Brush shapes: for size s, rows circleStart[s] on, one word per row; column
// c of the brush is in the shape when bit 15 - 2c is set.
constexpr std::array<int, 8> circleStart = {0, 1, 4, 9, 16, 25, 37, 50};
constexpr std::array<std::uint16_t, 65> circleRows = {
    0x8000,                                                                                  // size 0
    0x0000, 0xE000, 0x0000,                                                                  // size 1: a 2 x 1 dash
    0x7000, 0xF800, 0xF800, 0xF800, 0x7000,                                                  // size 2
    0x3800, 0x7C00, 0xFE00, 0xFE00, 0xFE00, 0x7C00, 0x3800,                                  // size 3
    0x1C00, 0x7F00, 0xFF80, 0xFF80, 0xFF80, 0xFF80, 0xFF80, 0x7F00, 0x1C00,                  // size 4
    0x0E00, 0x3F80, 0x7FC0, 0x7FC0, 0xFFE0, 0xFFE0, 0xFFE0, 0x7FC0, 0x7FC0, 0x3F80, 0x1F00,  // size 5
    0x0E00,                                                                                  // (never used)
    0x0F80, 0x3FE0, 0x7FF0, 0x7FF0, 0xFFF8, 0xFFF8, 0xFFF8, 0xFFF8, 0xFFF8, 0x7FF0, 0x7FF0, 0x3FE0,
    0x0F80,  // size 6
    0x07C0, 0x1FF0, 0x3FF8, 0x7FFC, 0x7FFC, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0xFFFE, 0x7FFC, 0x7FFC, 0x3FF8, 0x1FF0,
    0x07C0,  // size 7
};

constexpr std::uint8_t WHITE = 15;
constexpr std::uint8_t DEFAULT_PRIORITY = 4;

struct Painter {
    PictureScreens& screens;
    const std::uint8_t* data;
    std::size_t length;
    std::size_t picPos = 0;
    bool visOn = false;
    bool priOn = false;
    std::uint8_t visColour = WHITE;
    std::uint8_t priColour = DEFAULT_PRIORITY;
    std::uint8_t penCode = 0;
    std::uint8_t textureNum = 0;

    // Past the end of the data every byte is 0xFF, the end command.
    int nextPicByte() { return picPos < length ? data[picPos++] : (picPos++, 0xFF); }
    int peekPicByte() const { return picPos < length ? data[picPos] : 0xFF; }

    // A data byte (below 0xF0) of an argument list; a command byte ends the
    // list and is left for the command loop.
    bool readData(int& value)
    {
        int b = peekPicByte();
        if (b >= FIRST_COMMAND)
            return false;
        picPos++;
        value = b;
        return true;
    }
    bool readX(int& x)
    {
        if (!readData(x))
            return false;
        x = x > LAST_X ? LAST_X : x;
        return true;
    }
    bool readY(int& y)
    {
        if (!readData(y))
            return false;
        y = y > LAST_Y ? LAST_Y : y;
        return true;
    }
    // x first; an x without its y is dropped.
    bool readPair(int& x, int& y) { return readX(x) && readY(y); }

    void plotPixel(int x, int y)
    {
        if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT)
            return;
        std::size_t at = static_cast<std::size_t>(y) * SCREEN_WIDTH + static_cast<std::size_t>(x);
        if (visOn)
            screens.visScreen[at] = visColour;
        if (priOn)
            screens.priScreen[at] = priColour;
    }

    void drawLine(int x1, int y1, int x2, int y2)
    {
        forLinePixels(x1, y1, x2, y2, [this](int x, int y) {
            plotPixel(x, y);
            return true;
        });
    }

    // The 4-connected region of fillable pixels around (x, y). Plotting a
    // pixel makes it unfillable, so each pixel enters the stack once.
    void fillArea(int x, int y)
    {
        const Screen* test;
        std::uint8_t fillable;
        if (visOn) {
            if (visColour == WHITE)
                return;
            test = &screens.visScreen;
            fillable = WHITE;
        } else if (priOn) {
            if (priColour == DEFAULT_PRIORITY)
                return;
            test = &screens.priScreen;
            fillable = DEFAULT_PRIORITY;
        } else {
            return;
        }
        // One per thread: kro-render draws pictures on several at once.
        thread_local std::array<std::uint16_t, SCREEN_WIDTH * SCREEN_HEIGHT> stack;
        std::size_t top = 0;
        auto visit = [&](int px, int py) {
            std::size_t at = static_cast<std::size_t>(py) * SCREEN_WIDTH + static_cast<std::size_t>(px);
            if ((*test)[at] != fillable)
                return;
            plotPixel(px, py);
            stack[top++] = static_cast<std::uint16_t>(at);
        };
        visit(x, y);
        while (top > 0) {
            int at = stack[--top];
            int px = at % SCREEN_WIDTH;
            int py = at / SCREEN_WIDTH;
            if (px > 0)
                visit(px - 1, py);
            if (px < SCREEN_WIDTH - 1)
                visit(px + 1, py);
            if (py > 0)
                visit(px, py - 1);
            if (py < SCREEN_HEIGHT - 1)
                visit(px, py + 1);
        }
    }

    // The pen's brush, s + 1 columns by 2s + 1 rows, centred on (x, y) and
    // pushed inside the screen; splatter from a shift register seeded with
    // the texture byte.
    void plotBrush(int x, int y)
    {
        int s = penCode & PEN_SIZE;
        int a = 2 * x - s;
        a = a < 0 ? 0 : a;
        a = a > 320 - 2 * s ? 320 - 2 * s : a;
        int left = a / 2;
        int b = y - s;
        b = b < 0 ? 0 : b;
        b = b > 167 - 2 * s ? 167 - 2 * s : b;
        int top = b;
        bool rectangle = (penCode & PEN_RECTANGLE) != 0;
        bool splatter = (penCode & PEN_SPLATTER) != 0;
        unsigned t = (textureNum | 1u) & 0xFF;
        for (int r = 0; r <= 2 * s; r++) {
            std::uint16_t row = circleRows[static_cast<std::size_t>(circleStart[static_cast<std::size_t>(s)] + r)];
            for (int c = 0; c <= s; c++) {
                if (!rectangle && ((row >> (15 - 2 * c)) & 1) == 0)
                    continue;
                if (splatter) {
                    unsigned bit = t & 1;
                    t >>= 1;
                    if (bit)
                        t ^= 0xB8;
                    if ((t & 3) != 2)
                        continue;
                }
                plotPixel(left + c, top + r);
            }
        }
    }

    // The start point of a line command, plotted on its own; false when the
    // list is empty.
    bool startLine(int& x, int& y)
    {
        if (!readPair(x, y))
            return false;
        plotPixel(x, y);
        return true;
    }

    // 0xF4 and 0xF5: alternate vertical and horizontal lines.
    void corners(bool yFirst)
    {
        int x;
        int y;
        if (!startLine(x, y))
            return;
        for (bool vertical = yFirst;; vertical = !vertical) {
            int value;
            if (vertical) {
                if (!readY(value))
                    return;
                drawLine(x, y, x, value);
                y = value;
            } else {
                if (!readX(value))
                    return;
                drawLine(x, y, value, y);
                x = value;
            }
        }
    }

    void absoluteLine()
    {
        int x;
        int y;
        if (!startLine(x, y))
            return;
        int nx;
        int ny;
        while (readPair(nx, ny)) {
            drawLine(x, y, nx, ny);
            x = nx;
            y = ny;
        }
    }

    // Each displacement byte: dx from bits 4-6 (negative with bit 7), dy from
    // bits 0-2 (negative with bit 3), in 8-bit arithmetic and then clamped.
    void relativeLine()
    {
        int x;
        int y;
        if (!startLine(x, y))
            return;
        int d;
        while (readData(d)) {
            int dx = (d >> 4) & 7;
            int dy = d & 7;
            if (d & STEP_LEFT)
                dx = -dx;
            if (d & STEP_UP)
                dy = -dy;
            int nx = (x + dx) & 0xFF;
            int ny = (y + dy) & 0xFF;
            nx = nx > LAST_X ? LAST_X : nx;
            ny = ny > LAST_Y ? LAST_Y : ny;
            drawLine(x, y, nx, ny);
            x = nx;
            y = ny;
        }
    }

    void fills()
    {
        int x;
        int y;
        while (readPair(x, y))
            fillArea(x, y);
    }

    void brushPlots()
    {
        for (;;) {
            if (penCode & PEN_SPLATTER) {
                int texture;
                if (!readData(texture))
                    return;
                textureNum = static_cast<std::uint8_t>(texture);
            }
            int x;
            int y;
            if (!readPair(x, y))
                return;
            plotBrush(x, y);
        }
    }

    void run()
    {
        while (picPos < length) {
            switch (nextPicByte()) {
            case SET_VISUAL:
                visColour = static_cast<std::uint8_t>(nextPicByte() & 0x0F);
                visOn = true;
                break;
            case VISUAL_OFF:
                visOn = false;
                break;
            case SET_PRIORITY:
                priColour = static_cast<std::uint8_t>(nextPicByte() & 0x0F);
                priOn = true;
                break;
            case PRIORITY_OFF:
                priOn = false;
                break;
            case Y_CORNER:
                corners(true);
                break;
            case X_CORNER:
                corners(false);
                break;
            case ABSOLUTE_LINE:
                absoluteLine();
                break;
            case RELATIVE_LINE:
                relativeLine();
                break;
            case FILL:
                fills();
                break;
            case SET_PEN:
                penCode = static_cast<std::uint8_t>(nextPicByte());
                break;
            case PLOT:
                brushPlots();
                break;
            case PICTURE_END:
                return;
            default:
                break;  // stray data bytes and 0xFB to 0xFE are passed over
            }
        }
    }
};

}  // namespace

void renderPicture(const std::uint8_t* picData, std::size_t picLen, PictureScreens& screens)
{
    screens.visScreen.fill(WHITE);
    screens.priScreen.fill(DEFAULT_PRIORITY);
    Painter painter{screens, picData, picLen};
    painter.run();
}
