// Output files that appear whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Every output file is written without a name, in the folder it belongs in
// (where the file system cannot make such files, under a private temporary
// name beside it), and given its name only once it is complete: linked to
// its name when that is free, renamed over an older file of that name
// otherwise. A failed or stopped write therefore never has a public name to
// remove, never leaves an empty or half-written file, and never touches a
// file that another writer has completed in the meantime; an older file of
// the same name stays as it was until the new one takes its place. While
// the bytes written are those that an older file of the name starts with,
// they are compared with it and held, not written: an output that comes out
// the same as the older file keeps that file, only its modification time
// set to now, so that extracting or rendering again costs a read, not a new
// file. The older file is kept only while it is still the one of that name,
// has no other name and takes the new time; otherwise, and wherever the
// bytes part from it, the file is written from the bytes held, never from
// the older file again. Past SAME_HELD_MAX bytes the file is written as the
// bytes come while the comparing goes on.
struct DumpFile {
    static constexpr std::size_t SAME_HELD_MAX = 1 << 20;

    int fd = -1;
    int sameFd = -1;                   // the older file, while the bytes written are its first ones
    long long sameSize = 0;            // its length
    long long sameUpTo = 0;            // how many of its bytes were written
    long long sameChange[2] = {0, 0};  // its change time when opened (seconds, nanoseconds)
    std::vector<std::uint8_t> held;    // those bytes, while no file is started for them
    std::string finalName;
    std::string tempName;         // the private temporary name, while one exists
    bool anonymous = false;       // fd is a file without a name yet
    bool olderThere = false;      // an older file had the name when this one was started
    int slot = -1;                // place of tempName in the list that the signal cleanup reads
    bool failed = false;          // a write has failed; the file will not be kept
    bool folderInTheWay = false;  // set by closeDumpFile: a folder has the final name
    bool staged = false;          // complete, waiting for placeDumpFile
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

// For outputs that must all be written before any takes its place: stage
// completes the file under a private temporary name, flushed to the disk
// (or, when its bytes are those of the older file, leaves that as it is)
// without naming it; place then gives it its name, one rename, or keeps
// the older file with its time set to now. A staged file that is dropped
// instead leaves nothing. Each returns false with error set, and the file
// dropped. A set of staged files is put in place as one by switchFiles
// (file_switch.h).
bool stageDumpFile(DumpFile& file);
bool placeDumpFile(DumpFile& file);

// Whether a folder has the name: for outputs whose texts must say so before
// the file is written.
bool nameIsFolder(const std::string& name);

// Drops the file without keeping anything.
void discardDumpFile(DumpFile& file);

// Removes the hidden temporary files (.NAME.kro<pid>-<n>) that runs which
// no longer exist left in folder: a process killed without a chance to
// clean up (SIGKILL, a crash) between naming its file and the rename. Files
// of live processes are left alone. Done by openDumpFile once for each
// folder a run writes in.
void removeLeftoverTemporaries(const std::string& folder);

// On SIGINT, SIGTERM, SIGHUP or SIGQUIT (unless the parent had it ignored):
// remove every private temporary file of this run, each once, then end as
// the signal would; files without a name go with the process. SIGXFSZ is
// ignored, so that a write past the file size limit fails and is reported.
// Installed once by the program's entry, which also calls
// openClosedStandardStreams first.
void installDumpCleanup();

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that
// no file the program opens later takes the place of standard input, output
// or error and receives its texts.
void openClosedStandardStreams();
