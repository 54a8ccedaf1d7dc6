// A VIEW listed as text: its loops and cels with their pixels as rows of
// characters, the rest as bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct ViewListing {
    std::string text;
    bool damaged = false;  // some of the file is listed as bytes
};

// The listing of a view named fileName (the head line says it):
//   // VIEW.3: 4 loops, 16 cels, 1,234 bytes
//   view 1 1                          the header's two unused bytes
//   loop 0                            a loop's cel table, its cels after it
//   cel 7x13 transparent 3 home 0 mirrored
//   ..666..                           a row: 0-9, A-F a colour, . transparent
//   loop 1 same as 0                  a loop that shows loop 0's cels
//   description "A golden key"
//   bytes 00 1F                       bytes as they stand
// in the order of the file. A row marks with ' a break between two runs of
// one colour that the usual coding would not make, and with | the end of
// what is stored when transparent pixels are stored at its end. A cel
// whose rows are not such (a run of no pixels, pixels past its width, rows
// cut by the end of the file) is "cel ... bytes", its rows as bytes lines.
// A file whose parts the lines cannot say in order (offsets outside it,
// parts that overlap, a cel shared between loops, cels away from their
// loop) is listed as bytes alone. Every listing assembles back to the same
// bytes: the lister checks it.
ViewListing listView(std::span<const std::uint8_t> view, std::string_view fileName);
