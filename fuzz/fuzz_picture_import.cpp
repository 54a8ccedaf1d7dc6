// Fuzz target: any picture's two screens, as kro-render draws them, made
// into a picture again: it must draw both screens exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "picture/picture_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Up to 4 KiB of drawing commands: screens of every kind, imports that
    // stay quick.
    PictureScreens screens;
    renderPicture(data, size > 4096 ? 4096 : size, screens);
    const ImportedPicture picture = importPicture(screens.visScreen, screens.priScreen);
    PictureScreens again;
    renderPicture(picture.bytes.data(), picture.bytes.size(), again);
    if (!picture.exact || again.visScreen != screens.visScreen || again.priScreen != screens.priScreen)
        std::abort();
    return 0;
}
