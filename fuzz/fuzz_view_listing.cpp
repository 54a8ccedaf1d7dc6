// Fuzz target: a VIEW's listing and its assembler. The first byte chooses:
// even, the rest is a view, whose listing has its head line, ends its last
// line and assembles back to the same bytes; odd, the rest is a listing
// after a view's head line, which assembles or names its problems, each at
// a line the listing has, and what it assembles to lists and assembles back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "listing_checks.h"
#include "view/view_assembler.h"
#include "view/view_listing.h"

namespace {

void roundTrip(std::span<const std::uint8_t> view)
{
    const ViewListing listing = listView(view, "VIEW.1");
    if (listing.text.rfind("// VIEW.1: ", 0) != 0 || listing.text.back() != '\n' || !isViewListing(listing.text))
        std::abort();
    const AssembledView back = assembleView(listing.text, nullptr);
    if (!back.problems.empty() || back.bytes.size() != view.size() ||
        !std::equal(view.begin(), view.end(), back.bytes.begin()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Up to 16 KiB: enough for loops of cels, listings that stay small.
    const std::span<const std::uint8_t> rest(data + 1, size - 1 > 16384 ? 16384 : size - 1);
    if (data[0] % 2 == 0) {
        roundTrip(rest);
        return 0;
    }
    const std::string listing =
        "// VIEW.1: fuzzed\n" + std::string(reinterpret_cast<const char*>(rest.data()), rest.size());
    // An image named is a small one, of the name's length, all colour 1.
    const CelImageLoader load = [](std::string_view name, CelImage& image, std::string&) {
        image.width = static_cast<int>(name.size() % 5);
        image.height = static_cast<int>(name.size() % 3);
        image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 1);
        return true;
    };
    const AssembledView view = assembleView(listing, load);
    checkProblems(listing, view.problems, !view.bytes.empty());
    if (view.problems.empty())
        roundTrip(view.bytes);
    return 0;
}
