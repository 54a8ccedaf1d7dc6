// The advisory lock on a game folder, so that no run reads a game while
// another writes it.
#pragma once

#include <string>

// flock on the folder itself: nothing is written for it, the lock goes
// with the process however it ends, and a folder on a read-only medium is
// locked as well. kro-pack, which changes the game in OUT and reads what
// kro wrote in DIR, takes both exclusively; kro takes its folder shared:
// two kro runs may work side by side, since each output of theirs appears
// whole or not at all, but none while a kro-pack reads or switches there.
struct FolderLock {
    int fd = -1;
    bool held = false;  // false where the file system has no such locks

    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();
};

// Takes folder's lock, exclusive or shared. While another run holds it,
// says once on standard error that this run waits ("NAME: waiting for
// another kro or kro-pack run in FOLDER to end"), and waits. A folder that
// cannot be opened, or a file system without such locks, gives no lock
// (held false): the run goes on, and meets any reason itself.
void lockFolder(FolderLock& lock, const std::string& folder, bool exclusive);

// Whether a and b name the same folder.
bool sameFolder(const std::string& a, const std::string& b);

// Whether folder a comes before b in the order in which runs take two
// locks (by device and inode), so that two runs never wait for each other.
bool locksBefore(const std::string& a, const std::string& b);
