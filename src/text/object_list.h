// The object list, OBJECT.NEW as kro writes it (plain): the inventory
// items, the room each starts in, and the limit of animated objects; as
// text both ways.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_text.h"

// The file: the names' offset (two bytes, from byte 3), the limit of
// animated objects, then three bytes an object (its name's offset from
// byte 3, its room), then the names, each ended by a 0.
struct ObjectEntry {
    int room = 0;  // 0 to 255; 255 is the player's inventory
    std::string name;
    int sameAs = -1;  // the earlier object whose name this one shares, or -1
};
struct ObjectList {
    int animated = 16;
    std::vector<ObjectEntry> objects;
};

// The usual file: the names in the order of the objects, a shared name once.
std::vector<std::uint8_t> writeObjectList(const ObjectList& list);

struct ObjectListing {
    std::string text;
    bool damaged = false;  // some of the file is listed as bytes
};

// The listing of an object file named fileName:
//   // OBJECT.NEW: 3 objects, 16 animated, 31 bytes
//   animated 16                  the limit of animated objects
//   0 0 "?"                      an object: its number, its room, its name
//   1 5 "a golden key"
//   2 0 same as 0                an object whose name is another's text
//   bytes 00                     bytes after the names, as they stand
// A file in another layout than the usual one is listed as bytes alone.
// Every listing assembles back to the same bytes: the lister checks it.
ObjectListing listObjects(std::span<const std::uint8_t> file, std::string_view fileName);

struct AssembledObjects {
    std::vector<std::uint8_t> bytes;
    std::vector<listing::Problem> problems;
    std::vector<listing::Problem> warnings;
};

// Whether the listing's head line is an object listing's: "// OBJECT.NEW:"
// or another name whose summary says objects.
bool isObjectListing(std::string_view listing);

// The listing as listObjects writes it or a person wrote it: objects
// changed, added (numbered on from the last) or taken out.
AssembledObjects assembleObjects(std::string_view listing);
