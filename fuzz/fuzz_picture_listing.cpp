// Fuzz target: a PICTURE's listing and its assembler. The first byte
// chooses: even, the rest is a picture, whose listing has its head line,
// ends its last line and assembles back to the same bytes; odd, the rest is
// a listing after a picture's head line, which assembles or names its
// problems, each at a line the listing has, and what it assembles to lists
// and assembles back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "listing_checks.h"
#include "picture/picture_assembler.h"
#include "picture/picture_listing.h"

namespace {

void roundTrip(std::span<const std::uint8_t> picture)
{
    const PictureListing listing = listPicture(picture, "PICTURE.1");
    if (listing.text.rfind("// PICTURE.1: ", 0) != 0 || listing.text.back() != '\n' || !isPictureListing(listing.text))
        std::abort();
    const AssembledPicture back = assemblePicture(listing.text);
    if (!back.problems.empty() || back.bytes.size() != picture.size() ||
        !std::equal(picture.begin(), picture.end(), back.bytes.begin()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Up to 16 KiB: long enough for every command, listings that stay small.
    const std::span<const std::uint8_t> rest(data + 1, size - 1 > 16384 ? 16384 : size - 1);
    if (data[0] % 2 == 0) {
        roundTrip(rest);
        return 0;
    }
    const std::string listing =
        "// PICTURE.1: fuzzed\n" + std::string(reinterpret_cast<const char*>(rest.data()), rest.size());
    const AssembledPicture picture = assemblePicture(listing);
    checkProblems(listing, picture.problems, !picture.bytes.empty());
    if (picture.problems.empty())
        roundTrip(picture.bytes);
    return 0;
}
