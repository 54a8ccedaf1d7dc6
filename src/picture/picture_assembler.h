// A picture listing assembled back into a PICTURE file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "listing/listing_text.h"

struct AssembledPicture {
    std::vector<std::uint8_t> bytes;  // the PICTURE file, when problems is empty
    std::vector<listing::Problem> problems;
};

// Whether the listing's head line is a picture listing's: "// PICTURE.N:".
bool isPictureListing(std::string_view listing);

// Reads the listing as the picture listing writes it, or as a person wrote
// it (blanks and comments anywhere, commands in any order), and writes each
// line's bytes in turn. Every problem of the file is one item, in line
// order. Prints nothing.
AssembledPicture assemblePicture(std::string_view listing);
