// The compressed picture form of version 3, written back in version-2 form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The most bytes that length bytes of the compressed form expand to: each
// byte two nibbles, half of them a byte each, and the end's.
constexpr std::size_t expandedPictureBound(std::size_t length) { return length + length / 2 + 2; }

// In version 3 the argument of the commands 0xF0 and 0xF2 is stored as one
// nibble, which shifts everything after it by half a byte until the next
// such argument. Expands pic into out and returns the number of bytes
// written; out needs expandedPictureBound(pic.size()) bytes to take any
// input whole, and writing stops short rather than pass its end.
std::size_t expandPicture(std::span<const std::uint8_t> pic, std::span<std::uint8_t> out);

// Whether the version-2 picture can take the compressed form: every 0xF0
// and 0xF2, read as expandPicture reads them (the command, then its
// argument, scanning on after the argument), has an argument from 0x00 to
// 0x0F after it, which one nibble holds.
bool pictureCompressible(std::span<const std::uint8_t> v2Picture);

// The compressed form of a picture that pictureCompressible takes: each
// byte as two nibbles, the argument of 0xF0 and 0xF2 as one, a last half
// byte, if any, 0. expandPicture gives the picture back.
void compressPicture(std::span<const std::uint8_t> v2Picture, std::vector<std::uint8_t>& out);
