// The operations a command line asks for: each opens its files, prints its
// progress and its errors, and says whether it succeeded.
#pragma once

// -o: converts OBJECT in the current folder to OBJECT.NEW; an enciphered file
// comes out plain and a plain one enciphered. Returns false on any failure,
// after its message; OBJECT.NEW is then left as it was.
bool extractObjFile();

// -w: lists WORDS.TOK in the current folder as WORDS.TXT. Returns false on
// any failure, after its message; WORDS.TXT is then left as it was.
bool extractWordsTok();

// -a: every resource type, then OBJECT and WORDS.TOK. Returns false when an
// entry was passed over or the OBJECT or the WORDS.TOK step failed.
bool extractComplete();
