// Writing a VIEW: its parts laid out in order, the offsets counted from
// where they fall; and the usual view, made of loops of cels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A cel's pixels, row by row: a colour 0 to 15, or CEL_CLEAR for
// transparent.
constexpr std::uint8_t CEL_CLEAR = 16;

struct ViewCel {
    int width = 0;                     // 0 to 255
    int height = 0;                    // 0 to 255
    std::uint8_t third = 0;            // the transparent colour, home loop and mirror bit, as stored
    std::vector<std::uint8_t> pixels;  // width x height
};

// A cel's rows coded the usual way: runs of at most 15 pixels, broken where
// the colour changes, the transparent pixels that end a row left out, each
// row ended by a 0.
std::vector<std::uint8_t> celRows(const ViewCel& cel);

// One part of a view file, in the order of the file.
struct ViewPart {
    enum Kind {
        HEADER,       // the header and the loops' offsets: first and second, its two unused bytes
        DESCRIPTION,  // text, ended by a 0
        LOOP,         // loop number's own cel table, or none when it is the same as loop sameAs
        CEL,          // a cel of the last loop part before it: its three bytes and rows
        BYTES,        // bytes as they stand
    } kind = BYTES;
    std::uint8_t first = 1;
    std::uint8_t second = 1;
    std::string text;
    int number = 0;
    int sameAs = -1;
    std::vector<std::uint8_t> bytes;  // a CEL's width, height, third byte and rows; a BYTES part's bytes
};

// The file the parts make: the header's loop count and offsets, each loop's
// cel offsets and the description's offset from where the parts fall. A
// view needs a HEADER part first and loops 0 to N-1 each once (a loop the
// same as another comes after it); a CEL follows its loop's part. Without a
// HEADER part there are only BYTES. Where the parts cannot make a file (an
// offset above 65,535, a loop missing), the reason, and no bytes.
struct LaidOutView {
    std::vector<std::uint8_t> bytes;
    std::string problem;
};
LaidOutView layOutView(const std::vector<ViewPart>& parts);

// The usual view: the header, each loop's cel table followed by its cels
// (a loop that is the same as an earlier one has none of its own), and the
// description last.
struct ViewLoop {
    int sameAs = -1;  // the earlier loop whose cels this one shows, or -1
    std::vector<ViewCel> cels;
};
struct ViewData {
    std::uint8_t first = 1;
    std::uint8_t second = 1;
    std::optional<std::string> description;
    std::vector<ViewLoop> loops;
};
std::vector<std::uint8_t> writeView(const ViewData& view);
