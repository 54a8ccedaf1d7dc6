// A view listing assembled back into a VIEW file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_text.h"

// A cel's pixels from an image: width x height, each a colour 0 to 15 or
// CEL_CLEAR (view/view_write.h).
struct CelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Loads the image a cel's line names, as written between its quotes; false
// with the reason. The assembler reads no file itself.
using CelImageLoader = std::function<bool(std::string_view name, CelImage& image, std::string& why)>;

struct AssembledView {
    std::vector<std::uint8_t> bytes;  // the VIEW file, when problems is empty
    std::vector<listing::Problem> problems;
    std::vector<listing::Problem> warnings;  // what is written, but maybe not as meant: a line each
};

// Whether the listing's head line is a view listing's: "// VIEW.N:".
bool isViewListing(std::string_view listing);

// Reads the listing as the view listing writes it (view/view_listing.h), or
// as a person wrote it: blanks and comments anywhere, rows of any cel
// changed, cels, loops and a description added, a cel's pixels from an
// image ("cel 7x13 transparent 3 image \"door.png\"", or without the size to
// take the image's). Writes the parts in the listing's order with their
// offsets counted again, rows as their lines say or coded the usual way.
// Every problem of the file is one item, in line order; with no loader an
// image is a problem. Prints nothing.
AssembledView assembleView(std::string_view listing, const CelImageLoader& loadImage);
