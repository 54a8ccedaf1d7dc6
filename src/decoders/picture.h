// The compressed picture form of version 3, written back in version-2 form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// In version 3 the argument of the commands 0xF0 and 0xF2 is stored as one
// nibble, which shifts everything after it by half a byte until the next
// such argument. Expands pic into out and returns the number of bytes
// written; out needs pic.size() + pic.size() / 2 + 2 bytes to take any input
// whole, and writing stops short rather than pass its end.
std::size_t expandPicture(std::span<const std::uint8_t> pic, std::span<std::uint8_t> out);
