// WORDS.TOK listed as WORDS.TXT.
#pragma once

#include <functional>
#include <string>

struct GameFile;

// WORDS.TOK opens with 26 big-endian offsets, one list per letter A to Z (0:
// no list). A list is a run of records: a prefix count (characters kept from
// the word before), the rest of the word with each byte's low seven bits
// inverted and bit 7 set on its last byte, and a big-endian word number. A
// zero prefix count after a record, or the end of the file, ends the list.
//
// Appends the listing of tok to text: a heading "*** X" per letter and a line
// "%03d word" per word. When flush is given, it is called with the text
// whenever that grows large, and at the end, and may take it away, so that
// the listing of any file needs little memory. A read error is left in
// tok.readError for the caller.
void listWords(GameFile& tok, std::string& text, const std::function<void(std::string&)>& flush = {});
