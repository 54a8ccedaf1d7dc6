// Laying out every cel of a VIEW on one sheet.
#include "view/view_render.h"

#include "common/bytes.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Where a cel is and how large, read from its header alone.
struct CelPlace {
    std::size_t pos = 0;
    int w = 0;
    int h = 0;
    bool present = false;
};

int word(const std::uint8_t* data, std::size_t at) { return static_cast<int>(le16(data + at)); }

// Cel bytes read per file at most. A well-formed view reads each of its
// bytes once, but cels of damaged views can start anywhere and run on to the
// end of the file; the budget keeps such a file to well under a second.
// What is left unread stays transparent and marks the view damaged.
constexpr std::size_t CEL_BYTE_BUDGET = 16u << 20;

// Decodes the rows of the cel at pos, as stored, into a w-wide row-major
// grid (already transparent); budget counts down the bytes read.
void drawCel(const std::uint8_t* data, std::size_t length, std::size_t pos, std::uint8_t* grid, int w, int h,
    bool& damaged, std::size_t& budget)
{
    int transparent = data[pos + 2] & 0x0F;
    std::size_t at = pos + 3;
    int row = 0;
    long column = 0;
    while (row < h) {
        if (at >= length || budget == 0) {
            damaged = true;
            break;
        }
        budget--;
        std::uint8_t b = data[at++];
        if (b == 0) {
            row++;
            column = 0;
            continue;
        }
        std::uint8_t colour = b >> 4 == transparent ? TRANSPARENT : static_cast<std::uint8_t>(b >> 4);
        long count = b & 0x0F;
        long inside = std::clamp(w - column, 0L, count);
        if (inside > 0) {
            std::uint8_t* out = grid + static_cast<std::size_t>(row) * static_cast<std::size_t>(w);
            std::fill(out + column, out + column + inside, colour);
        }
        if (inside < count)
            damaged = true;  // pixels past the width are dropped
        column += count;
    }
}

// Mirrored in every loop but its home loop (which holds only 0 to 7).
bool mirroredIn(std::uint8_t third, int loopIndex) { return (third & 0x80) && ((third >> 4) & 7) != loopIndex; }

// Copies the opaque pixels of a w x h grid onto the sheet at top, left.
void placeCel(ViewSheet& sheet, std::size_t top, std::size_t left, const std::vector<std::uint8_t>& grid, int w, int h,
    bool mirrored)
{
    const std::size_t width = static_cast<std::size_t>(sheet.width);
    for (std::size_t r = 0; r < static_cast<std::size_t>(h); r++) {
        const std::uint8_t* from = grid.data() + r * static_cast<std::size_t>(w);
        std::uint8_t* to = sheet.pixels.data() + (top + r) * width + left;
        for (int c = 0; c < w; c++) {
            std::uint8_t p = from[mirrored ? w - 1 - c : c];
            if (p != TRANSPARENT)
                to[c] = p;
        }
    }
}

}  // namespace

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
    std::size_t budget = CEL_BYTE_BUDGET;
    drawCel(viewData, viewLen, celPos, cel.pixels.data(), cel.w, cel.h, damaged, budget);
    if (mirroredIn(viewData[celPos + 2], loopIndex))
        for (int r = 0; r < cel.h; r++) {
            auto rowStart = cel.pixels.begin() + static_cast<std::ptrdiff_t>(r) * cel.w;
            std::reverse(rowStart, rowStart + cel.w);
        }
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
        std::size_t bandWidth = list.empty() ? 0 : list.size() - 1;
        for (const CelPlace& cel : list) {
            bandWidth += static_cast<std::size_t>(cel.w);
            bandHeight[static_cast<std::size_t>(i)] = std::max(bandHeight[static_cast<std::size_t>(i)], cel.h);
        }
        width = std::max(width, bandWidth);
        height += static_cast<std::size_t>(bandHeight[static_cast<std::size_t>(i)]) + (i > 0 ? 1 : 0);
    }
    // No loops, or only cels without pixels: a 1 x 1 transparent sheet.
    bool empty = width == 0 || height == 0;
    if (empty) {
        sheet.pixels.assign(1, TRANSPARENT);
    } else if (width * height > MAX_SHEET_PIXELS) {
        sheet.tooLarge = true;
        return sheet;
    } else {
        sheet.width = static_cast<int>(width);
        sheet.height = static_cast<int>(height);
        sheet.pixels.assign(width * height, TRANSPARENT);
    }

    // Then each cel into its place. A cel that several loops share (the
    // usual mirrored loop, or a damaged view that points every loop at one
    // cel) is decoded once, as stored, and each loop copies its opaque
    // pixels, mirrored where that loop mirrors it. Every cel is decoded,
    // one of width or height 0 too, so that its damaged data marks the view.
    std::unordered_map<std::size_t, std::vector<std::uint8_t>> decoded;
    std::size_t budget = CEL_BYTE_BUDGET;
    std::size_t bandTop = 0;
    for (int i = 0; i < loops; i++) {
        std::size_t left = 0;
        int bandH = bandHeight[static_cast<std::size_t>(i)];
        for (const CelPlace& cel : places[static_cast<std::size_t>(i)]) {
            if (cel.present) {
                auto [it, added] = decoded.try_emplace(cel.pos);
                std::vector<std::uint8_t>& grid = it->second;
                if (added) {
                    grid.assign(static_cast<std::size_t>(cel.w) * static_cast<std::size_t>(cel.h), TRANSPARENT);
                    drawCel(viewData, viewLen, cel.pos, grid.data(), cel.w, cel.h, sheet.damaged, budget);
                }
                if (!empty)
                    placeCel(sheet, bandTop + static_cast<std::size_t>(bandH - cel.h), left, grid, cel.w, cel.h,
                        mirroredIn(viewData[cel.pos + 2], i));
            }
            left += static_cast<std::size_t>(cel.w) + 1;
        }
        bandTop += static_cast<std::size_t>(bandH) + 1;
    }
    return sheet;
}
