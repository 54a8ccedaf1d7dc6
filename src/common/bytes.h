// Little-endian numbers in bytes that a caller has already bounded.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

// The two bytes at from, low first; the caller has the two bytes.
inline unsigned le16(const std::uint8_t* from) { return static_cast<unsigned>(from[0] | from[1] << 8); }

// The two bytes at pos, low first; pos + 1 must be inside bytes.
inline unsigned le16(std::span<const std::uint8_t> bytes, std::size_t pos)
{
    return static_cast<unsigned>(bytes[pos] | bytes[pos + 1] << 8);
}

// Writes value's low 16 bits at to, low byte first; the caller has the two
// bytes.
inline void putLe16(std::uint8_t* to, unsigned value)
{
    to[0] = static_cast<std::uint8_t>(value);
    to[1] = static_cast<std::uint8_t>(value >> 8);
}

// The eight bytes at from, low first, for tests and copies of eight bytes
// at once; the caller has the eight bytes.
inline std::uint64_t le64(const std::uint8_t* from)
{
    std::uint64_t value;
    std::memcpy(&value, from, sizeof value);
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap64(value);
    return value;
}
