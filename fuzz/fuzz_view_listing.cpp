// Fuzz target: a VIEW's listing and its assembler, as listing_checks.h
// runs every listing's. An image a cel names is a small one, of the name's
// length, all colour 1.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "listing_checks.h"
#include "view/view_assembler.h"
#include "view/view_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CelImageLoader load = [](std::string_view name, CelImage& image, std::string&) {
        image.width = static_cast<int>(name.size() % 5);
        image.height = static_cast<int>(name.size() % 3);
        image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 1);
        return true;
    };
    return fuzzListing(
        data, size, "VIEW.1", [](std::span<const std::uint8_t> view) { return listView(view, "VIEW.1"); },
        [&](std::string_view listing) { return assembleView(listing, load); }, isViewListing);
}
