// A LOGIC file as readable text: its code as nested if/else blocks of named
// commands, and its messages.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct LogicListing {
    std::string text;      // the whole listing, lines ending in a line feed
    bool damaged = false;  // no code, code cut, or a cut, block cut or unknown line
};

// Lists the logic, whose file is named fileName (without its folders) in the
// head line. The message text may be plain or enciphered with key; the
// listing says which it took it for. Never fails: damaged bytes are listed
// as such, and any nesting depth is listed without recursion.
LogicListing listLogic(std::span<const std::uint8_t> logic, std::string_view fileName, std::string_view key);
