// Fuzz target: any bytes through the picture renderer. Both screens hold only
// the values 0 to 15, and an input that starts with 0xFF leaves them as they
// start.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "picture/picture_render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static PictureScreens screens;
    renderPicture(data, size, screens);
    auto outside = [](std::uint8_t v) { return v > 15; };
    if (std::any_of(screens.visScreen.begin(), screens.visScreen.end(), outside) ||
        std::any_of(screens.priScreen.begin(), screens.priScreen.end(), outside))
        std::abort();
    if (size > 0 && data[0] == 0xFF &&
        (std::any_of(screens.visScreen.begin(), screens.visScreen.end(), [](std::uint8_t v) { return v != 15; }) ||
            std::any_of(screens.priScreen.begin(), screens.priScreen.end(), [](std::uint8_t v) { return v != 4; })))
        std::abort();
    return 0;
}
