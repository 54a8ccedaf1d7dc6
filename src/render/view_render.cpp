// Laying out every cel of a VIEW on one sheet.
#include "render/view_render.h"

#include <algorithm>

namespace {

// Where a cel is and how large, read from its header alone.
struct CelPlace {
    // Counted from the start of the view, with the loop's own offset already added.
    std::size_t pos = 0;
    int w = 0;
    int h = 0;
    // Stays false for a cel whose entry or header lies outside the data. Such a cel keeps size 0
    // by 0 but still holds its index in the loop's list and its gap on the sheet.
    bool present = false;
};

// Little-endian: + binds before << and << before |, so the bytes 34 12 give 0x1234. Nothing is
// checked here; the caller must know that at + 1 is inside the data.
int word(const std::uint8_t* data, std::size_t at) { return data[at] | data[at + 1] << 8; }

// Decodes the rows of the cel at pos into a w-wide row-major grid (already
// transparent), mirrored when the cel's home loop is not loopIndex.
void drawCel(const std::uint8_t* data, std::size_t length, std::size_t pos, int loopIndex, std::uint8_t* grid, int w,
    int h, bool& damaged)
{
    // The top bit asks for mirroring, bits 4 to 6 hold the home loop and the low nibble the
    // transparent colour. 0x95 has colour 5 transparent, is drawn as stored in loop 1 and reversed
    // in any other loop.
    std::uint8_t third = data[pos + 2];
    int transparent = third & 0x0F;
    std::size_t at = pos + 3;
    int row = 0;
    int column = 0;
    while (row < h) {
        if (at >= length) {
            damaged = true;
            break;
        }
        std::uint8_t b = data[at++];
        if (b == 0) {
            // A row may end short of w; the rest keeps the transparent fill that the caller put in
            // the grid.
            row++;
            column = 0;
            continue;
        }
        int colour = b >> 4;
        // One byte is one run: 0x35 puts down five pixels of colour 3, 0x30 none. Pixels past the
        // right edge are dropped and mark damage, but the row lasts until its zero byte, so that
        // the rows after it stay in step.
        for (int k = b & 0x0F; k > 0; k--, column++) {
            if (column >= w) {
                damaged = true;
                continue;
            }
            grid[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(column)] =
                colour == transparent ? TRANSPARENT : static_cast<std::uint8_t>(colour);
        }
    }
    // Mirrored in every loop but its home loop (which holds only 0 to 7).
    if ((third & 0x80) && ((third >> 4) & 7) != loopIndex)
        for (int r = 0; r < h; r++)
            std::reverse(grid + static_cast<std::size_t>(r) * static_cast<std::size_t>(w),
                grid + static_cast<std::size_t>(r + 1) * static_cast<std::size_t>(w));
}

}  // namespace

// damaged is set here but not cleared, so the caller must start it at false and may pass one flag
// for several cels.
CelGrid decodeCel(const std::uint8_t* viewData, std::size_t viewLen, std::size_t celPos, int loopIndex, bool& damaged)
{
    CelGrid cel;
    if (celPos + 3 > viewLen) {
        damaged = true;
        return cel;
    }
    cel.w = viewData[celPos];
    cel.h = viewData[celPos + 1];
    cel.pixels.assign(static_cast<std::size_t>(cel.w) * static_cast<std::size_t>(cel.h), TRANSPARENT);
    drawCel(viewData, viewLen, celPos, loopIndex, cel.pixels.data(), cel.w, cel.h, damaged);
    return cel;
}

ViewSheet renderView(const std::uint8_t* viewData, std::size_t viewLen)
{
    ViewSheet sheet;
    // First the layout, from the headers alone, so that a huge sheet is
    // refused before anything is drawn.
    int loops = 0;
    if (viewLen < 5)
        sheet.damaged = true;
    else
        loops = viewData[2];
    std::vector<std::vector<CelPlace>> places(static_cast<std::size_t>(loops));
    for (int i = 0; i < loops; i++) {
        std::size_t entry = 5 + 2 * static_cast<std::size_t>(i);
        if (entry + 1 >= viewLen) {
            sheet.damaged = true;
            // The loop keeps an empty list: its band has no height, but the later loops keep their
            // numbers, which drawCel compares with the home loop.
            continue;
        }
        std::size_t loop = static_cast<std::size_t>(word(viewData, entry));
        if (loop >= viewLen) {
            sheet.damaged = true;
            continue;
        }
        int cels = viewData[loop];
        auto& list = places[static_cast<std::size_t>(i)];
        list.resize(static_cast<std::size_t>(cels));
        for (int j = 0; j < cels; j++) {
            std::size_t celEntry = loop + 1 + 2 * static_cast<std::size_t>(j);
            if (celEntry + 1 >= viewLen) {
                sheet.damaged = true;
                continue;
            }
            // A cel's offset counts from its loop: a loop at 20 with an entry of 7 puts the cel at
            // 27.
            std::size_t pos = loop + static_cast<std::size_t>(word(viewData, celEntry));
            if (pos + 3 > viewLen) {
                sheet.damaged = true;
                continue;
            }
            list[static_cast<std::size_t>(j)] = {pos, viewData[pos], viewData[pos + 1], true};
        }
    }

    std::vector<int> bandHeight(static_cast<std::size_t>(loops), 0);
    std::size_t width = 0;
    std::size_t height = 0;
    for (int i = 0; i < loops; i++) {
        const auto& list = places[static_cast<std::size_t>(i)];
        // One empty column stands between neighbours: cels 10, 12 and 8 wide make a band of 2 + 30
        // = 32. Cels that are not present count as width 0 and keep their gap, as in the drawing
        // below.
        std::size_t bandWidth = list.empty() ? 0 : list.size() - 1;
        for (const CelPlace& cel : list) {
            bandWidth += static_cast<std::size_t>(cel.w);
            bandHeight[static_cast<std::size_t>(i)] = std::max(bandHeight[static_cast<std::size_t>(i)], cel.h);
        }
        width = std::max(width, bandWidth);
        height += static_cast<std::size_t>(bandHeight[static_cast<std::size_t>(i)]) + (i > 0 ? 1 : 0);
    }
    if (width == 0 || height == 0) {
        sheet.pixels.assign(1, TRANSPARENT);
        return sheet;
    }
    // Counts and sizes are single bytes, so each side is at most 255 * 255 + 254 = 65279 and the
    // product fits even 32 bits.
    if (width * height > MAX_SHEET_PIXELS) {
        sheet.tooLarge = true;
        return sheet;
    }
    sheet.width = static_cast<int>(width);
    sheet.height = static_cast<int>(height);
    sheet.pixels.assign(width * height, TRANSPARENT);

    // Then each cel into its place, through a grid of its own so that only
    // its opaque pixels reach the sheet.
    std::vector<std::uint8_t> grid;
    std::size_t bandTop = 0;
    for (int i = 0; i < loops; i++) {
        std::size_t left = 0;
        int bandH = bandHeight[static_cast<std::size_t>(i)];
        for (const CelPlace& cel : places[static_cast<std::size_t>(i)]) {
            if (cel.present && cel.w > 0 && cel.h > 0) {
                // The grid is reused, and drawCel writes just the pixels its runs cover, so the
                // last cel's pixels must be cleared first.
                grid.assign(static_cast<std::size_t>(cel.w) * static_cast<std::size_t>(cel.h), TRANSPARENT);
                drawCel(viewData, viewLen, cel.pos, i, grid.data(), cel.w, cel.h, sheet.damaged);
                // Cels stand on the bottom of their band: one 20 high in a band of 30 starts 10
                // rows down.
                std::size_t top = bandTop + static_cast<std::size_t>(bandH - cel.h);
                for (int r = 0; r < cel.h; r++)
                    for (int c = 0; c < cel.w; c++) {
                        std::uint8_t p = grid[static_cast<std::size_t>(r) * static_cast<std::size_t>(cel.w) +
                            static_cast<std::size_t>(c)];
                        if (p != TRANSPARENT)
                            sheet.pixels[(top + static_cast<std::size_t>(r)) * width + left +
                                static_cast<std::size_t>(c)] = p;
                    }
            }
            left += static_cast<std::size_t>(cel.w) + 1;
        }
        bandTop += static_cast<std::size_t>(bandH) + 1;
    }
    return sheet;
}
