// OBJECT to OBJECT.NEW: the whole object file through the text cipher.
#pragma once

// Converts OBJECT in the current folder to OBJECT.NEW; an enciphered file
// comes out plain and a plain one enciphered. Returns false on any failure,
// after its message; OBJECT.NEW is then left as it was.
bool extractObjFile();
