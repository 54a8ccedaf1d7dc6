// The art of the demo and the fixture game: pictures as drawing commands,
// sprites drawn as rows of colours, tunes as notes.
#include "art.h"

#include <algorithm>

namespace gw {

// A note of a sound: duration in 1/60 s, frequency divider, attenuation.
namespace {

void note(Bytes& voice, unsigned duration, unsigned divider, unsigned attenuation)
{
    const Bytes bytes = toneNote(duration, divider, attenuation);
    voice.insert(voice.end(), bytes.begin(), bytes.end());
}

}  // namespace

// The opening of the Ode to Joy over a bass line and a quiet beat; then a
// short fanfare on one voice.
std::array<Bytes, 2> sounds()
{
    // Dividers for 111860 Hz: C4 428, D4 381, E4 339, F4 320, G4 285; C3 855,
    // G3 571. The lowest note the ten bits of a divider reach is A2 (1017).
    const unsigned melody[][2] = {{339, 15}, {339, 15}, {320, 15}, {285, 15}, {285, 15}, {320, 15}, {339, 15},
        {381, 15}, {428, 15}, {428, 15}, {381, 15}, {339, 15}, {339, 22}, {381, 8}, {381, 30}};
    std::array<Bytes, 4> tune;
    for (auto [divider, duration] : melody)
        note(tune[0], duration, divider, 2);
    for (int bar = 0; bar < 4; bar++) {
        note(tune[1], 30, bar % 2 == 0 ? 855 : 571, 6);
        note(tune[1], 30, bar % 2 == 0 ? 855 : 571, 6);
    }
    for (int beat = 0; beat < 8; beat++) {
        const Bytes hit = noiseNote(10, 0x04, 9);  // white noise, quiet
        tune[3].insert(tune[3].end(), hit.begin(), hit.end());
        note(tune[3], 20, 0, 15);  // silence
    }
    std::array<Bytes, 4> fanfare;
    for (unsigned divider : {428u, 339u, 285u, 214u})
        note(fanfare[0], 12, divider, 0);
    note(fanfare[0], 36, 214, 0);
    return {makeSound({tune.begin(), tune.end()}), makeSound({fanfare.begin(), fanfare.end()})};
}

// A house by a river under the sun: outlines first, then the fills, which
// stop at them; the priority screen gets bands for the ground and the river.
const char* const SCENE = "F0 06 F6 00 78 28 78 F6 64 78 9F 78"                     // horizon, brown
                          "F0 00 F6 28 5A 28 8C 64 8C 64 5A 28 5A"                  // the house
                          "F6 28 5A 46 3C 64 5A"                                    // its roof
                          "F6 3C 8C 3C 73 50 73 50 8C"                              // its door
                          "F0 01 F6 00 96 3C A0 78 9B 9F A7"                        // the river bank
                          "F0 0B F8 05 05"                                          // sky
                          "F0 0C F8 46 50"                                          // roof
                          "F0 07 F8 30 70"                                          // walls
                          "F0 06 F8 46 80"                                          // door
                          "F0 02 F2 0A F8 05 7D 90 7D"                              // grass, priority 10
                          "F0 09 F2 0B F8 05 A6"                                    // river, priority 11
                          "F3 F0 0E F9 07 FA 82 1C"                                 // the sun, a round brush
                          "F0 0A F9 24 FA 20 18 8C 10 2A 8E 18 78 8C 30 86 8A FF";  // bushes, splattered

// Room 1's castle with its gate closed: two towers with red roofs, the wall
// between them, a barred gate, grass in front; the priority screen gets a
// band for the ground.
const char* const CASTLE = "F0 00 F2 0A F6 00 6E 9F 6E F3"                          // horizon, on both screens
                           "F6 1E 6E 1E 23 32 23 32 6E"                             // the left tower
                           "F6 6E 6E 6E 23 82 23 82 6E"                             // the right tower
                           "F6 32 3C 6E 3C"                                         // the wall's top
                           "F6 1C 23 28 14 34 23 1C 23 F6 6C 23 78 14 84 23 6C 23"  // the roofs
                           "F6 46 6E 46 55 5A 55 5A 6E"                             // the gate
                           "F6 26 37 2A 37 2A 3F 26 3F 26 37 F6 76 37 7A 37 7A 3F 76 3F 76 37"  // windows
                           "F0 0B F8 05 05"                                                     // sky
                           "F0 07 F8 28 50 78 50 3C 46"                                         // towers and wall
                           "F0 0C F8 28 1E 78 1E"                                               // roofs
                           "F0 06 F8 50 64"                                                     // the gate
                           "F0 00 F8 28 3B 78 3B F6 4B 56 4B 6D F6 50 56 50 6D F6 55 56 55 6D"  // bars
                           "F0 02 F2 0A F8 05 8C FF";                                           // grass, priority 10

// Room 2: a path north along the river, between hills and trees.
const char* const RIVER_PATH = "F0 00 F6 00 46 9F 46"                       // horizon
                               "F6 00 46 1E 32 3C 46 F6 50 46 78 2D 9F 46"  // two hills
                               "F6 00 96 3C 46 F6 28 A7 4B 46"              // the river's banks
                               "F6 5A A7 52 46 F6 82 A7 58 46"              // the path's edges
                               "F6 87 6E 91 50 9B 6E 87 6E F6 91 6E 91 78"  // a tree and its trunk
                               "F6 8C 96 94 7D 9C 96 8C 96 F6 94 96 94 A0"  // another
                               "F0 0B F8 05 05"                             // sky
                               "F0 08 F8 1E 40 78 3C"                       // hills
                               "F0 09 F2 0B F8 28 82 F3"                    // the river, priority 11
                               "F0 06 F8 64 96"                             // the path
                               "F0 0A F8 05 64 41 96 78 50"                 // grass
                               "F0 02 F8 91 64 94 8F FF";                   // the trees

// A figure walking right: standing, then a stride with each leg forward.
const std::vector<Cel> WALKER = {
    {"..666..", ".6666C.", "..CCCC.", "...CC..", "..444..", ".44444.", "C.444.C", "..444..", "..111..", "..1.1..",
        "..1.1..", "..1.1..", ".00.00."},
    {"..666..", ".6666C.", "..CCCC.", "...CC..", "..444..", ".44444.", ".4444C.", "..444..", "..111..", ".11.11.",
        ".1...1.", "1.....1", "0.....00"},
    {"..666..", ".6666C.", "..CCCC.", "...CC..", "..444..", ".4444..", ".C444..", "..444..", "..111..", "..11...",
        "..1.1..", ".1..1..", ".0..00."},
};
// A golden key.
const std::vector<Cel> KEY = {
    {".EEE.......", "E...E......", "E...EEEEEEE", "E...E...E.E", ".EEE....E.E"},
};
// A torch whose flame flickers.
const std::vector<Cel> TORCH = {
    {"...E...", "..EEE..", ".EECEE.", ".E4C4E.", "..444..", "...6...", "...6...", "...6...", "...6..."},
    {"..E....", "..EE...", ".ECEE..", ".E44CE.", "..444..", "...6...", "...6...", "...6...", "...6..."},
};

// A cel of the art, transparent colour 3 for its '.', with the home loop
// and mirror bits of third.
ViewCel celOf(const Cel& art, std::uint8_t third)
{
    constexpr int TRANSPARENT_COLOUR = 3;
    ViewCel cel;
    for (const std::string& row : art)
        cel.width = std::max(cel.width, static_cast<int>(row.size()));
    cel.height = static_cast<int>(art.size());
    cel.third = static_cast<std::uint8_t>(third | TRANSPARENT_COLOUR);
    for (const std::string& row : art)
        for (int x = 0; x < cel.width; x++) {
            const char c = x < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(x)] : '.';
            cel.pixels.push_back(
                c == '.' ? CEL_CLEAR : static_cast<std::uint8_t>(std::stoi(std::string(1, c), nullptr, 16)));
        }
    return cel;
}

// A view of one loop of cels; with mirrored, a second loop shares the first
// loop's cels and shows them mirrored, as a figure that walks both ways.
Bytes spriteView(const std::vector<Cel>& cels, bool mirrored)
{
    ViewData view;
    view.loops.resize(mirrored ? 2 : 1);
    for (const Cel& cel : cels)
        view.loops[0].cels.push_back(celOf(cel, mirrored ? 0x80 : 0x00));  // home loop 0
    if (mirrored)
        view.loops[1].sameAs = 0;
    return writeView(view);
}

}  // namespace gw
