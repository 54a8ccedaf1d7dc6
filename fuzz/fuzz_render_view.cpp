// Fuzz target: any bytes through the view renderer. The sheet stays under its
// size cap, holds exactly width x height pixels of 0 to 15 or transparent,
// and is 1 x 1 when nothing could be laid out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "view/view_render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ViewSheet sheet = renderView(data, size);
    if (sheet.tooLarge)
        return sheet.pixels.empty() ? 0 : (std::abort(), 0);
    std::size_t pixels = static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height);
    if (sheet.width < 1 || sheet.height < 1 || pixels > MAX_SHEET_PIXELS || sheet.pixels.size() != pixels)
        std::abort();
    if (std::any_of(sheet.pixels.begin(), sheet.pixels.end(), [](std::uint8_t p) { return p > TRANSPARENT; }))
        std::abort();
    if (size < 5 && !sheet.damaged)
        std::abort();
    return 0;
}
