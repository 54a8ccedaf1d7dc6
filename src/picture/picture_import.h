// A drawing made into a PICTURE that draws exactly it.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/picture_render.h"

struct ImportedPicture {
    std::vector<std::uint8_t> bytes;
    bool exact = false;  // drawn again, it gave both screens as they came: false is an internal error
};

// The picture whose two screens are visual and priority (colours 0 to 15):
// fills for areas, lines over the pixels through which a fill would leak
// and for what is too thin to fill. Drawn before it is returned and
// compared with what came in.
ImportedPicture importPicture(const Screen& visual, const Screen& priority);
