// A LOGIC file as readable text: its code as nested if/else blocks of named
// commands, and its messages.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct LogicListing {
    std::string text;      // the whole listing, lines ending in a line feed (none when written in pieces)
    bool stopped = false;  // the writer asked for no more
    bool damaged = false;  // no code, code cut, or a cut, block cut or unknown line
    // The bytes each instruction took, from its first byte to the byte after
    // it, in file offsets: an if's head without its block, a jump taken as
    // else included. Together they are the code, each byte once.
    std::vector<std::pair<long long, long long>> spans;
};

// Takes the listing in pieces of about 64 KiB; false stops it.
using ListingWriter = std::function<bool(std::string_view piece)>;

// Lists the logic, whose file is named fileName (without its folders) in the
// head line. The message text may be plain or enciphered with key; the
// listing says which it took it for. Never fails: damaged bytes are listed
// as such, and any nesting depth is listed without recursion. With write,
// the listing goes to it in pieces instead of into text, so that only a
// small part of it is held at a time, however long it is.
LogicListing listLogic(std::span<const std::uint8_t> logic, std::string_view fileName, std::string_view key,
    const ListingWriter& write = {});
