// Fuzz target: the object list's listing and its assembler, as
// listing_checks.h runs every listing's.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listing_checks.h"
#include "text/object_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzListing(
        data, size, "OBJECT.NEW", [](std::span<const std::uint8_t> file) { return listObjects(file, "OBJECT.NEW"); },
        [](std::string_view listing) { return assembleObjects(listing); }, isObjectListing);
}
