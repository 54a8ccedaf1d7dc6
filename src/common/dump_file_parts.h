// The units of the output files' code, as they call each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/dump_file.h"

namespace dump_parts {

// The signal cleanup (dump_cleanup.cpp). A thread is in a section from
// taking a temporary name until its file is there under it, and from
// renaming or removing the file until the name is given up; the cleanup
// waits for none to be in one. The slots list this run's temporary names.
void enterSection();
void leaveSection();
// Lists name as the file's temporary name; within a section.
bool takeSlot(DumpFile& file, const std::string& name);
// Gives the temporary name up; within a section.
void releaseSlot(DumpFile& file);
// The leftovers of ended runs in the folder of name, removed once a run.
void removeLeftoversOnce(const std::string& name);

// Gives the file a hidden temporary name beside name, .<name>.kro<pid>-<n>,
// listed for the signal cleanup, and has make create the file under it
// (dump_file.cpp). False with errno when make fails for another reason than
// a name that is taken.
bool withTempName(DumpFile& file, const std::string& name, bool (*make)(DumpFile&));

// The older file of the name (dump_compare.cpp): opened for comparing when
// it can be kept at all, compared piece by piece, and kept.
bool openOlder(DumpFile& file, const std::string& name);
bool olderGoesOnWith(const DumpFile& file, const std::uint8_t* data, std::size_t count);
// Still unchanged, under the name, with no other name.
bool olderStillTheOutput(const DumpFile& file);
// The same, and its time set to now.
bool keepOlder(DumpFile& file);
// Every byte written was the older file's, and it has no more.
bool sameAsOlder(const DumpFile& file);

}  // namespace dump_parts
