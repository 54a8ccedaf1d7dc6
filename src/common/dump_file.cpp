// Output files that appear whole or not at all.
#include "common/dump_file.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary names in use, kept in plain arrays so that a signal handler
// can read them without touching the heap.
constexpr int TEMP_SLOTS = 4;
std::array<std::array<char, PATH_MAX>, TEMP_SLOTS> tempNames{};
std::array<volatile std::sig_atomic_t, TEMP_SLOTS> tempInUse{};

int takeSlot(const std::string& name)
{
    if (name.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < TEMP_SLOTS; i++) {
        if (!tempInUse[i]) {
            std::memcpy(tempNames[i].data(), name.c_str(), name.size() + 1);
            tempInUse[i] = 1;
            return i;
        }
    }
    return -1;
}

void releaseSlot(DumpFile& file)
{
    if (file.slot >= 0)
        tempInUse[file.slot] = 0;
    file.slot = -1;
}

void removeTemp(DumpFile& file)
{
    if (file.fd >= 0)
        ::close(file.fd);
    file.fd = -1;
    if (!file.tempName.empty())
        ::unlink(file.tempName.c_str());
    file.tempName.clear();
    releaseSlot(file);
}

extern "C" void cleanupOnSignal(int sig)
{
    for (int i = 0; i < TEMP_SLOTS; i++)
        if (tempInUse[i])
            ::unlink(tempNames[i].data());
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

DumpFile::~DumpFile() { removeTemp(*this); }

bool openDumpFile(DumpFile& file, const std::string& name)
{
    removeTemp(file);
    file.finalName = name;
    file.failed = false;

    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return false;

    // .<name>.kro<pid>-<n> beside the final name: hidden, and in the same
    // folder so that the rename stays within one file system.
    std::string::size_type slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::string stem = folder + "." + base + ".kro" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string temp = stem + std::to_string(attempt);
        int slot = takeSlot(temp);
        if (slot < 0)
            return false;
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd = fd;
            file.tempName = temp;
            file.slot = slot;
            return true;
        }
        tempInUse[slot] = 0;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void writeDump(DumpFile& file, const std::uint8_t* data, std::size_t count)
{
    if (file.fd < 0) {
        file.failed = true;
        return;
    }
    while (count > 0 && !file.failed) {
        ssize_t put = ::write(file.fd, data, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            file.failed = true;
            break;
        }
        data += put;
        count -= static_cast<std::size_t>(put);
    }
}

bool closeDumpFile(DumpFile& file)
{
    if (file.fd < 0)
        return false;
    bool ok = !file.failed;
    if (::close(file.fd) != 0)
        ok = false;
    file.fd = -1;
    if (ok && ::rename(file.tempName.c_str(), file.finalName.c_str()) != 0)
        ok = false;
    if (ok) {
        file.tempName.clear();
        releaseSlot(file);
    } else {
        removeTemp(file);
    }
    return ok;
}

void discardDumpFile(DumpFile& file) { removeTemp(file); }

void installDumpCleanup()
{
    std::signal(SIGINT, cleanupOnSignal);
    std::signal(SIGTERM, cleanupOnSignal);
}
