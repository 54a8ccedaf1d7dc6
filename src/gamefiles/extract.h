// Copying resources out of the volume files.
#pragma once

// Writes resource fileNum of the type into the current folder as, for
// example, LOGIC.12. Every failure is fatal.
void extractFile(int agiFileType, int fileNum);

// Writes every resource of the type into the folder named after it, as
// LOGIC/LOGIC.0 and on; entries whose record is not where the directory says
// are passed over with a warning, and then false is returned once the rest
// is done. Other failures are fatal.
bool extractAll(int agiFileType);
