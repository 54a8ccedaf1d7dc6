// Copying resources out of the volume files.
#pragma once

#include <cstdint>
#include <string>

#include "gamefiles/directory.h"
#include "gamefiles/discovery.h"

struct DumpFile;

// Writes the version-2 form of a record in the compressed picture form,
// picBuf's picLen stored bytes, to v2File (through outputBuf).
void dumpAGIv2PIC(const std::uint8_t* picBuf, int picLen, DumpFile& v2File);

// Converts the logic's message text to the version-2 form in place and
// writes its logLen bytes to dumpFile.
void dumpAGIv2LOG(std::uint8_t* logBuf, int logLen, DumpFile& dumpFile);

// Writes resource fileNum of the type into the current folder as, for
// example, LOGIC.12. Every failure is fatal.
void extractFile(AgiFileType agiFileType, int fileNum);

// Writes every resource of the type into the folder named after it, as
// LOGIC/LOGIC.0 and on; entries whose record is not where the directory says
// are passed over with a warning, and then false is returned once the rest
// is done. Other failures are fatal.
bool extractAll(AgiFileType agiFileType);

// The same in the game found, for -a, which finds the game once for all
// four types.
bool extractAll(AgiFileType agiFileType, const FoundGame& game);

// The game in the current folder, of either version (a line on standard
// error when a version-3 game has version-2 files beside it); when there is
// none, the texts that say so and the end of the run.
FoundGame findGame();
