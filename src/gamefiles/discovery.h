// Finding the game signature: the prefix of <sig>DIR and <sig>VOL.0.
#pragma once

#include <array>
#include <string>

// The signature and its terminator. Signatures of version-3 games have at
// most 5 characters; any prefix that fits the working buffers is taken.
constexpr int GAME_SIG_SIZE = 10;
using GameSig = std::array<char, GAME_SIG_SIZE>;

// Scans the regular files of the current folder in the order the folder
// lists them. Returns true and fills gameSig when the text before "DIR" and
// the text before "VOL.0" agree; false when no version-3 game is there.
bool loadGameSig(GameSig& gameSig);
// The same in folder.
bool loadGameSigIn(const char* folder, GameSig& gameSig);

// The same, passing over the names of version-2 directory files (LOGDIR,
// PICDIR, VIEWDIR, SNDDIR), which confuse the search in a folder that holds
// games of both versions.
bool loadGameSigWithoutV2(const char* folder, GameSig& gameSig);

// The game in a folder: a version-3 game of its signature, or a version-2
// game (LOGDIR, PICDIR, VIEWDIR, SNDDIR and VOL.0, VOL.1, ...).
struct FoundGame {
    bool v2 = false;
    std::string sig;             // version 3 only
    bool v2FilesBeside = false;  // a version-3 game beside version-2 directory files
};

// Finds the game in folder. A version-3 game whose directory file is there
// comes first, found as loadGameSig finds it, else with the version-2 names
// passed over; else a folder that holds one of the version-2 directory files
// is a version-2 game (a missing one: a type without resources); else what
// loadGameSig says, as it says it. False when no game is there.
bool findGameIn(const char* folder, FoundGame& game);

// The three lines that say so, then the end of the run.
[[noreturn]] void gameNotFound();
