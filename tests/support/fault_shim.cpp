// Preloaded into kro by the fault tests.
//   KRO_TEST_RAISE=TERM|INT|HUP|QUIT|STOP
//                            the signal arrives at the first call that
//                            KRO_TEST_RAISE_AT names:
//                              create  open(O_TMPFILE) or open(O_CREAT |
//                                      O_EXCL) has made the file, before it
//                                      returns
//                              write   the first write() to an output file
//                              linkat  linkat(), rename(): an output file is
//                              rename  complete but not yet in its place
//   KRO_TEST_NO_TMPFILE=1    open() refuses O_TMPFILE, as file systems
//                            without files that have no name do
//   KRO_TEST_NO_EMPTY_PATH=1 linkat() refuses AT_EMPTY_PATH, as kernels do
//                            for a process without CAP_DAC_READ_SEARCH
//   KRO_TEST_EIO=NAME        every read of the file opened as NAME fails
//                            with EIO, as on a failing disk
//   KRO_TEST_EIO_AFTER=N     with KRO_TEST_EIO: the first N reads of the
//                            file succeed, the later ones fail
//   KRO_TEST_NO_FUTIMENS=1   futimens() fails with EPERM, as for a file of
//                            another user or an immutable one
//   KRO_TEST_RENAME_WAIT_MS=N rename() waits N ms first, so that the
//                            temporary names of many threads are held at once
//   KRO_TEST_READ_BYTES=PATH the number of bytes that read(), pread() and
//                            preadv() gave is written to PATH at the exit
//   KRO_TEST_THREADS=N       pthread_create() starts N threads, then fails
//                            with EAGAIN, as under a limit on processes
//                            (not under the sanitizers, which start threads
//                            in the program itself)
//   KRO_TEST_NEW_LIMIT=N     operator new throws std::bad_alloc for blocks
//                            of more than N bytes (not under the sanitizers,
//                            whose operator new is in the program itself)
//   KRO_TEST_STEP=N          the Nth call that changes a folder or flushes a
//                            file (rename, link, linkat, unlink, unlinkat,
//                            fsync, fdatasync) is preceded by the signal
//                            KRO_TEST_STEP_SIGNAL (KILL, INT or TERM; KILL
//                            when not set): a stop at each step in turn
//   KRO_TEST_STEP_COUNT=PATH the number of such calls is written to PATH at
//                            the exit
//   KRO_TEST_EPERM=NAME      rename, link, linkat, unlink and unlinkat of a
//                            path whose last part is NAME fail with EPERM, as
//                            for an immutable file or another user's in a
//                            folder with the sticky bit
//   KRO_TEST_EPERM_ONLY=CALL with KRO_TEST_EPERM: only that call refuses
//                            (rename, link or unlink; linkat and unlinkat
//                            count as link and unlink)
//   KRO_TEST_NO_FSYNC=1      fsync() and fdatasync() do nothing and succeed:
//                            for timing what the flushes cost
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <new>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

void raiseAt(const char* call)
{
    const char* name = std::getenv("KRO_TEST_RAISE");
    if (name == nullptr)
        return;
    const char* at = std::getenv("KRO_TEST_RAISE_AT");
    if (at == nullptr || std::strcmp(at, call) != 0)
        return;
    int sig = SIGTERM;
    if (std::strcmp(name, "INT") == 0)
        sig = SIGINT;
    else if (std::strcmp(name, "HUP") == 0)
        sig = SIGHUP;
    else if (std::strcmp(name, "QUIT") == 0)
        sig = SIGQUIT;
    else if (std::strcmp(name, "STOP") == 0)
        sig = SIGSTOP;
    // Once: a stopped process goes on when it is continued.
    static std::atomic<bool> raised = false;
    if (!raised.exchange(true))
        std::raise(sig);
}

// The descriptors open on the file that KRO_TEST_EIO names.
std::array<bool, 1024> failingFds{};

void noteOpen(const char* path, int fd)
{
    const char* failing = std::getenv("KRO_TEST_EIO");
    if (fd < 0 || static_cast<std::size_t>(fd) >= failingFds.size())
        return;
    failingFds[static_cast<std::size_t>(fd)] = failing != nullptr && std::strcmp(path, failing) == 0;
}

std::atomic<unsigned long long> bytesRead = 0;

ssize_t counted(ssize_t got)
{
    if (got > 0)
        bytesRead += static_cast<unsigned long long>(got);
    return got;
}

__attribute__((destructor)) void reportBytesRead()
{
    const char* path = std::getenv("KRO_TEST_READ_BYTES");
    if (path == nullptr)
        return;
    if (FILE* out = std::fopen(path, "w")) {
        std::fprintf(out, "%llu\n", bytesRead.load());
        std::fclose(out);
    }
}

bool failingRead(int fd)
{
    if (fd < 0 || static_cast<std::size_t>(fd) >= failingFds.size() || !failingFds[static_cast<std::size_t>(fd)])
        return false;
    static std::atomic<long> goodReads = [] {
        const char* setting = std::getenv("KRO_TEST_EIO_AFTER");
        return setting != nullptr ? std::atol(setting) : 0L;
    }();
    if (goodReads.fetch_sub(1) > 0)
        return false;
    errno = EIO;
    return true;
}

template <typename F> F real(const char* name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

std::atomic<long> steps = 0;

// One more step; the signal first when it is the one KRO_TEST_STEP names.
void step()
{
    static const long stopAt = [] {
        const char* setting = std::getenv("KRO_TEST_STEP");
        return setting != nullptr ? std::atol(setting) : 0L;
    }();
    const long number = ++steps;
    if (number != stopAt)
        return;
    const char* name = std::getenv("KRO_TEST_STEP_SIGNAL");
    int sig = SIGKILL;
    if (name != nullptr && std::strcmp(name, "INT") == 0)
        sig = SIGINT;
    else if (name != nullptr && std::strcmp(name, "TERM") == 0)
        sig = SIGTERM;
    std::raise(sig);
}

__attribute__((destructor)) void reportSteps()
{
    const char* path = std::getenv("KRO_TEST_STEP_COUNT");
    if (path == nullptr)
        return;
    if (FILE* out = std::fopen(path, "w")) {
        std::fprintf(out, "%ld\n", steps.load());
        std::fclose(out);
    }
}

// Whether call's change of path is refused as KRO_TEST_EPERM says.
bool refused(const char* call, const char* path)
{
    const char* name = std::getenv("KRO_TEST_EPERM");
    if (name == nullptr || path == nullptr)
        return false;
    const char* only = std::getenv("KRO_TEST_EPERM_ONLY");
    if (only != nullptr && std::strcmp(only, call) != 0)
        return false;
    const char* slash = std::strrchr(path, '/');
    if (std::strcmp(slash != nullptr ? slash + 1 : path, name) != 0)
        return false;
    errno = EPERM;
    return true;
}

int openWith(const char* which, const char* path, int flags, va_list args)
{
    mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
    if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("KRO_TEST_NO_TMPFILE") != nullptr) {
        errno = EOPNOTSUPP;
        return -1;
    }
    using Open = int (*)(const char*, int, ...);
    // One pointer per name: open and open64 are different functions.
    static Open nextOpen = real<Open>("open");
    static Open nextOpen64 = real<Open>("open64");
    int fd = (std::strcmp(which, "open") == 0 ? nextOpen : nextOpen64)(path, flags, mode);
    noteOpen(path, fd);
    if (fd >= 0 && ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) || (flags & O_TMPFILE) == O_TMPFILE)) {
        int error = errno;
        raiseAt("create");
        errno = error;
    }
    return fd;
}

}  // namespace

extern "C" int futimens(int fd, const struct timespec times[2])
{
    if (std::getenv("KRO_TEST_NO_FUTIMENS") != nullptr) {
        errno = EPERM;
        return -1;
    }
    using Futimens = int (*)(int, const struct timespec*);
    static Futimens next = real<Futimens>("futimens");
    return next(fd, times);
}

extern "C" int rename(const char* from, const char* to)
{
    step();
    if (refused("rename", from) || refused("rename", to))
        return -1;
    raiseAt("rename");
    if (const char* wait = std::getenv("KRO_TEST_RENAME_WAIT_MS"))
        ::usleep(static_cast<useconds_t>(std::atoi(wait)) * 1000);
    using Rename = int (*)(const char*, const char*);
    static Rename next = real<Rename>("rename");
    return next(from, to);
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    step();
    if (refused("link", from) || refused("link", to))
        return -1;
    raiseAt("linkat");
    if ((flags & AT_EMPTY_PATH) && std::getenv("KRO_TEST_NO_EMPTY_PATH") != nullptr) {
        errno = ENOENT;
        return -1;
    }
    using Linkat = int (*)(int, const char*, int, const char*, int);
    static Linkat next = real<Linkat>("linkat");
    return next(fromDir, from, toDir, to, flags);
}

extern "C" int link(const char* from, const char* to)
{
    step();
    if (refused("link", from) || refused("link", to))
        return -1;
    using Link = int (*)(const char*, const char*);
    static Link next = real<Link>("link");
    return next(from, to);
}

extern "C" int unlink(const char* path)
{
    step();
    if (refused("unlink", path))
        return -1;
    using Unlink = int (*)(const char*);
    static Unlink next = real<Unlink>("unlink");
    return next(path);
}

extern "C" int unlinkat(int dir, const char* path, int flags)
{
    step();
    if (refused("unlink", path))
        return -1;
    using Unlinkat = int (*)(int, const char*, int);
    static Unlinkat next = real<Unlinkat>("unlinkat");
    return next(dir, path, flags);
}

extern "C" int fsync(int fd)
{
    step();
    if (std::getenv("KRO_TEST_NO_FSYNC") != nullptr)
        return 0;
    using Fsync = int (*)(int);
    static Fsync next = real<Fsync>("fsync");
    return next(fd);
}

extern "C" int fdatasync(int fd)
{
    step();
    if (std::getenv("KRO_TEST_NO_FSYNC") != nullptr)
        return 0;
    using Fsync = int (*)(int);
    static Fsync next = real<Fsync>("fdatasync");
    return next(fd);
}

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    int fd = openWith("open", path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    int fd = openWith("open64", path, flags, args);
    va_end(args);
    return fd;
}

extern "C" ssize_t write(int fd, const void* buffer, std::size_t count)
{
    // Standard output and error are no output files.
    if (fd > 2)
        raiseAt("write");
    using Write = ssize_t (*)(int, const void*, std::size_t);
    static Write next = real<Write>("write");
    return next(fd, buffer, count);
}

extern "C" ssize_t read(int fd, void* buffer, std::size_t count)
{
    if (failingRead(fd))
        return -1;
    using Read = ssize_t (*)(int, void*, std::size_t);
    static Read next = real<Read>("read");
    return counted(next(fd, buffer, count));
}

extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset)
{
    if (failingRead(fd))
        return -1;
    using Pread = ssize_t (*)(int, void*, std::size_t, off_t);
    static Pread next = real<Pread>("pread");
    return counted(next(fd, buffer, count, offset));
}

extern "C" ssize_t pread64(int fd, void* buffer, std::size_t count, off64_t offset)
{
    if (failingRead(fd))
        return -1;
    using Pread = ssize_t (*)(int, void*, std::size_t, off64_t);
    static Pread next = real<Pread>("pread64");
    return counted(next(fd, buffer, count, offset));
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    static std::atomic<long> left = [] {
        const char* setting = std::getenv("KRO_TEST_THREADS");
        return setting != nullptr ? std::atol(setting) : -1L;
    }();
    if (left.load() >= 0 && left.fetch_sub(1) <= 0)
        return EAGAIN;
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static Create next = real<Create>("pthread_create");
    return next(thread, attr, start, arg);
}

void* operator new(std::size_t size)
{
    static const char* setting = std::getenv("KRO_TEST_NEW_LIMIT");
    static const unsigned long long limit = setting != nullptr ? std::strtoull(setting, nullptr, 10) : ~0ull;
    if (size > limit)
        throw std::bad_alloc();
    void* block = std::malloc(size > 0 ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

extern "C" ssize_t preadv(int fd, const struct iovec* parts, int count, off_t offset)
{
    if (failingRead(fd))
        return -1;
    using Preadv = ssize_t (*)(int, const struct iovec*, int, off_t);
    static Preadv next = real<Preadv>("preadv");
    return counted(next(fd, parts, count, offset));
}

extern "C" ssize_t preadv64(int fd, const struct iovec* parts, int count, off64_t offset)
{
    if (failingRead(fd))
        return -1;
    using Preadv = ssize_t (*)(int, const struct iovec*, int, off64_t);
    static Preadv next = real<Preadv>("preadv64");
    return counted(next(fd, parts, count, offset));
}
