// WORDS.TOK listed as WORDS.TXT.
#pragma once

#include <string>

struct GameFile;
struct DumpFile;

// WORDS.TOK opens with 26 big-endian offsets, one list per letter A to Z (0:
// no list). A list is a run of records: a prefix count (characters kept from
// the word before), the rest of the word with each byte's low seven bits
// inverted and bit 7 set on its last byte, and a big-endian word number. A
// zero prefix count after a record, or the end of the file, ends the list.
//
// Appends the listing of tok to text: a heading "*** X" per letter and a line
// "%03d word" per word. When ut is given, the text is passed on to it
// whenever it grows large, and at the end.
void listWords(GameFile& tok, std::string& text, DumpFile* ut);

// Lists WORDS.TOK in the current folder as WORDS.TXT. Returns false on any
// failure, after its message; WORDS.TXT is then left as it was.
bool extractWordsTok();
