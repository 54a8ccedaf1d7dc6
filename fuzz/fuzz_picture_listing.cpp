// Fuzz target: a PICTURE's listing and its assembler, as listing_checks.h
// runs every listing's.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listing_checks.h"
#include "picture/picture_assembler.h"
#include "picture/picture_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzListing(
        data, size, "PICTURE.1",
        [](std::span<const std::uint8_t> picture) { return listPicture(picture, "PICTURE.1"); },
        [](std::string_view listing) { return assemblePicture(listing); }, isPictureListing);
}
