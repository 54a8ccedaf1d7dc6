// Fuzz target: a SOUND's listing and its assembler, as listing_checks.h
// runs every listing's.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listing_checks.h"
#include "sound/sound_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzListing(
        data, size, "SOUND.1", [](std::span<const std::uint8_t> sound) { return listSound(sound, "SOUND.1"); },
        [](std::string_view listing) { return assembleSound(listing); }, isSoundListing);
}
