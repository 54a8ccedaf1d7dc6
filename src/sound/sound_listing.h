// A SOUND listed as text: each voice as its notes, one a line; and the
// listing assembled back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_text.h"

struct SoundListing {
    std::string text;
    bool damaged = false;  // some of the file is listed as bytes
};

// The listing of a sound named fileName (the head line says it):
//   // SOUND.2: 3 tone voices, noise, 12.4 s
//   voice 0                           a voice's notes start here
//   15 E4 2                           ticks of 1/60 s, the tone, the attenuation
//   30 C#5=430 4                      a divider the name alone does not give
//   20 rest 15                        divider 0
//   end                               FF FF, the voice's end
//   voice 3
//   10 white 3 9                      noise: white or periodic, its rate 0-3
//   voice 2 same as 0                 a voice whose notes are another's
//   bytes 00 1F                       bytes as they stand
// in the order of the file. The bits of a note that no reader uses are
// kro's writer's unless "registers HH HH HH" on the voice's line or the
// note's says otherwise. A file whose parts the lines cannot say (an offset
// outside it, voices that overlap) is listed as bytes alone. Every listing
// assembles back to the same bytes: the lister checks it.
SoundListing listSound(std::span<const std::uint8_t> sound, std::string_view fileName);

struct AssembledSound {
    std::vector<std::uint8_t> bytes;  // the SOUND file, when problems is empty
    std::vector<listing::Problem> problems;
};

// Whether the listing's head line is a sound listing's: "// SOUND.N:".
bool isSoundListing(std::string_view listing);

// Reads the listing as listSound writes it or as a person wrote it (blanks
// and comments anywhere, notes changed, added or taken out), and writes the
// parts in its order, the voices' offsets counted again. Every problem of
// the file is one item, in line order. Prints nothing.
AssembledSound assembleSound(std::string_view listing);

// The name of a tone divider 1 to 1023 by the MIDI key it sounds nearest
// (A4 for 254), and the divider a name gives (0 for none of ten bits).
const std::string& toneName(int divider);
int dividerOf(std::string_view name);
