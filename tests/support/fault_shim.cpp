// Preloaded into kro by the fault tests.
//   KRO_TEST_RAISE=TERM|INT  the signal arrives at the first linkat() or
//                            rename() (KRO_TEST_RAISE_AT=rename: at the first
//                            rename() only), while an output file is complete
//                            but not yet under its final name
//   KRO_TEST_NO_TMPFILE=1    open() refuses O_TMPFILE, as file systems
//                            without files that have no name do
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>

namespace {

void raiseAt(const char* call)
{
    const char* name = std::getenv("KRO_TEST_RAISE");
    if (name == nullptr)
        return;
    const char* at = std::getenv("KRO_TEST_RAISE_AT");
    if (at != nullptr && std::strcmp(at, call) != 0)
        return;
    std::raise(std::strcmp(name, "INT") == 0 ? SIGINT : SIGTERM);
}

template <typename F> F real(const char* name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

int openWith(const char* which, const char* path, int flags, va_list args)
{
    mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
    if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("KRO_TEST_NO_TMPFILE") != nullptr) {
        errno = EOPNOTSUPP;
        return -1;
    }
    using Open = int (*)(const char*, int, ...);
    static Open next = real<Open>(which);
    return next(path, flags, mode);
}

}  // namespace

extern "C" int rename(const char* from, const char* to)
{
    raiseAt("rename");
    using Rename = int (*)(const char*, const char*);
    static Rename next = real<Rename>("rename");
    return next(from, to);
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    raiseAt("linkat");
    using Linkat = int (*)(int, const char*, int, const char*, int);
    static Linkat next = real<Linkat>("linkat");
    return next(fromDir, from, toDir, to, flags);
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
