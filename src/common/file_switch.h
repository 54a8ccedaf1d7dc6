// A set of files replaced as one: the staged outputs put in place, stale
// files removed, and a switch that a stopped run left finished or undone.
#pragma once

#include <string>
#include <vector>

#include "common/dump_file.h"

// The journal of a switch in progress, and the name it takes while the
// switch is being undone. Both are hidden files of the folder switched.
constexpr const char* SWITCH_JOURNAL = ".kro-switch";
constexpr const char* UNDO_JOURNAL = ".kro-undo";

// Puts the staged outputs (stageDumpFile), all in folder, in place in the
// order given, and removes the files named in removals (names in folder)
// just before the last output: as one change that cannot be left half
// done. First every name to be replaced or removed is checked and given a
// second, hidden name (a hard link) that keeps the old file; then a
// journal of the steps is written and flushed; then the renames and the
// removals run with SIGINT, SIGTERM, SIGHUP and SIGQUIT held; the folder is
// flushed, and the journal and the second names go. A failure on the way
// puts back what was switched already. Outputs whose older file is kept
// (equal bytes) are no steps: they take their new time afterwards. Returns
// false with why when the old files are all as they were; a held signal is
// acted on when the function returns.
bool switchFiles(const std::string& folder, const std::vector<DumpFile*>& outputs,
    const std::vector<std::string>& removals, std::string& why);

// What finishLeftSwitch found in a folder.
enum class LeftSwitch {
    NONE,      // no journal: nothing to do
    FINISHED,  // a stopped switch was completed: the new files are in place
    UNDONE,    // a stopped switch was undone: the old files are back
    STUCK,     // a journal that could be neither finished nor undone (why)
};

// Completes or undoes the switch that a stopped run (killed, or the machine
// off) left in folder. To be called before anything else reads or writes
// the folder's game, by a run that holds the folder's lock (folder_lock.h):
// its writer is then surely gone. Without the lock (locked false: a file
// system without locks) a journal whose writer's process still lives is
// left alone.
LeftSwitch finishLeftSwitch(const std::string& folder, bool locked, std::string& why);

// The line that says what finishLeftSwitch did, for standard error; empty
// for NONE.
std::string leftSwitchLine(LeftSwitch found, const std::string& folder, const std::string& why);

// Whether folder holds a journal: its hidden files then belong to a switch
// and are never removed as leftovers.
bool switchJournalIn(const std::string& folder);
