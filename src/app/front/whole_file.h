// Whole files read into memory, with the reason when they cannot be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// An allocator whose resize leaves the new bytes as they are: an input is
// read over them at once, and clearing them first would be a pass over
// every input for nothing.
template <typename T> struct UnclearedAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = UnclearedAllocator<U>;
    };
    template <typename U, typename... Args> void construct(U* at, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(at)) U;
        else
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// An input file's bytes; each thread keeps one such buffer for the inputs
// it reads one after another.
using InputBytes = std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>>;

// How reading a whole file went.
enum class ReadResult { WHOLE, FAILED, TOO_LARGE };

// Reads the whole file at path, of at most limit bytes, into bytes; on a
// failure why is the reason: the system's, "not a regular file", or
// "larger than LIMIT bytes".
ReadResult readWhole(const std::string& path, std::size_t limit, InputBytes& bytes, std::string& why);
