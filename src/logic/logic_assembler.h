// A logic listing assembled back into a LOGIC file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_text.h"

struct AssembledLogic {
    std::vector<std::uint8_t> bytes;  // the LOGIC file, when ok
    bool ok = false;
    int line = 0;                            // where the problem is, counted from 1
    std::string reason;                      // what it is
    std::vector<listing::Problem> warnings;  // what is written, but maybe not as meant: a line each
};

// Reads the listing as the logic listing writes it, or as a person wrote it
// (free-form tokens, comments, labels, raw addresses, new messages by their
// text), and writes the logic in its canonical form: the code as listed,
// each else as a jump at the end of its if's block, the message section
// with every text after the pointers in number order. Message text is
// enciphered with key when the head line says the messages are. The first
// problem met ends the reading; the checks that need the whole listing
// (labels, new message numbers, blocks, jumps, length) are made once it is
// read, the lowest line first. Nesting of any depth is read without
// recursion. Prints nothing.
AssembledLogic assembleLogic(std::string_view listing, std::string_view key);
