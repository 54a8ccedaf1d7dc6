// Output files that appear whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An output file whose name is free is written under that name, and removed
// again when a write fails or a signal stops the run before it is complete.
// One that replaces an older file is written as a file without a name in
// the same folder (where the file system cannot make such files, under a
// temporary name) and put in the older file's place once it is complete.
// A failed or interrupted write therefore never leaves an empty or
// half-written file, and an older file of the same name stays as it was.
struct DumpFile {
    int fd = -1;
    std::string finalName;
    std::string tempName;         // the temporary name, while one is in use
    bool anonymous = false;       // fd is a file without a name yet
    bool underFinalName = false;  // fd was created under finalName, registered as tempName
    bool nameTaken = false;       // something had the final name when the file was started
    int slot = -1;                // place in the list that the signal cleanup reads
    bool failed = false;          // a write has failed; the file will not be kept
    bool folderInTheWay = false;  // set by closeDumpFile: a folder has the final name
    int error = 0;                // the system's reason for the first failure (an errno value)

    DumpFile() = default;
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;
    ~DumpFile();  // drops a file that was not closed
};

// Starts the file for name. Returns false when it cannot be created: the
// folder is missing or cannot be written. Nothing is looked up first: a
// folder that has the name is found when the file is named (folderInTheWay).
bool openDumpFile(DumpFile& file, const std::string& name);

// Appends bytes; a failure is remembered and reported by closeDumpFile.
void writeDump(DumpFile& file, const std::uint8_t* data, std::size_t count);

// Completes the file and gives it its name. Returns false when any write,
// the close or the naming failed (folderInTheWay tells a folder in the
// name's place); nothing of the file is then left.
bool closeDumpFile(DumpFile& file);

// Whether a folder has the name: for outputs whose texts must say so before
// the file is written.
bool nameIsFolder(const std::string& name);

// Drops the file without keeping anything.
void discardDumpFile(DumpFile& file);

// On SIGINT, SIGTERM, SIGHUP or SIGQUIT (unless the parent had it ignored):
// remove every output file not yet complete, then end as the signal would. SIGXFSZ is
// ignored, so that a write past the file size limit fails and is reported.
// Installed once by the program's entry.
void installDumpCleanup();
