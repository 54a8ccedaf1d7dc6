// Fuzz target: a SOUND's listing and its assembler. The first byte chooses:
// even, the rest is a sound, whose listing has its head line, ends its last
// line and assembles back to the same bytes; odd, the rest is a listing
// after a sound's head line, which assembles or names its problems, each at
// a line the listing has, and what it assembles to lists and assembles back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "listing_checks.h"
#include "sound/sound_listing.h"

namespace {

void roundTrip(std::span<const std::uint8_t> sound)
{
    const SoundListing listing = listSound(sound, "SOUND.1");
    if (listing.text.rfind("// SOUND.1: ", 0) != 0 || listing.text.back() != '\n' || !isSoundListing(listing.text))
        std::abort();
    const AssembledSound back = assembleSound(listing.text);
    if (!back.problems.empty() || back.bytes.size() != sound.size() ||
        !std::equal(sound.begin(), sound.end(), back.bytes.begin()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Up to 16 KiB: enough for voices of notes, listings that stay small.
    const std::span<const std::uint8_t> rest(data + 1, size - 1 > 16384 ? 16384 : size - 1);
    if (data[0] % 2 == 0) {
        roundTrip(rest);
        return 0;
    }
    const std::string listing =
        "// SOUND.1: fuzzed\n" + std::string(reinterpret_cast<const char*>(rest.data()), rest.size());
    const AssembledSound sound = assembleSound(listing);
    checkProblems(listing, sound.problems, !sound.bytes.empty());
    if (sound.problems.empty())
        roundTrip(sound.bytes);
    return 0;
}
