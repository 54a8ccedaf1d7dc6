// Finding the game signature: the prefix of <sig>DIR and <sig>VOL.0.
#pragma once

#include <array>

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

// The three lines that say so, then the end of the run.
[[noreturn]] void gameNotFound();
