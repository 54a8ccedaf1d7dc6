// Bounded reading of the game's files: nothing past the end is ever read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// One game file opened for reading. Every byte comes through byteAt() or
// readAt(), which know the file's length, so damaged offsets can never read
// outside the file or outside a buffer.
struct GameFile {
    int fd = -1;
    const std::uint8_t* memory = nullptr;  // bytes held in memory instead of a file
    long long size = 0;
    bool readError = false;  // an I/O error (not the end of the file) was met
    // A window over the file, so that byte-by-byte reading of a directory
    // or a vocabulary costs one system call per window and not per byte.
    std::array<std::uint8_t, 65536> window;  // read only below windowLength, so left unset
    long long windowStart = 0;
    std::size_t windowLength = 0;

    GameFile() = default;
    GameFile(const GameFile&) = delete;
    GameFile& operator=(const GameFile&) = delete;
    ~GameFile();
};

// Opens a regular file for reading. Returns false when it cannot be opened,
// or is a folder or some other kind of file that would not read as a file.
bool openGameFile(GameFile& file, const std::string& name);
void closeGameFile(GameFile& file);

// Reads from bytes held in memory, with the same bounds as a file.
void openGameMemory(GameFile& file, const std::uint8_t* data, std::size_t length);

// The byte at pos, or -1 when pos lies at or past the end of the file.
int byteAt(GameFile& file, long long pos);

// The bytes from pos on that are at hand (at least one, unless pos lies at
// or past the end of the file): for scanning a long run of bytes.
std::span<const std::uint8_t> bytesAt(GameFile& file, long long pos);

// Reads up to count bytes from pos into dest; returns how many were there.
std::size_t readAt(GameFile& file, long long pos, std::uint8_t* dest, std::size_t count);

// Reads up to head.size() + body.size() bytes from pos, into head and then
// on into body, in one system call where the file allows; returns how many
// were there.
std::size_t readAtInto(GameFile& file, long long pos, std::span<std::uint8_t> head, std::span<std::uint8_t> body);

// The length of the file in bytes.
long getLength(const GameFile& file);
