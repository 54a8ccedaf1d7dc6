// Preloaded into kro by the fault tests: the first rename() raises the signal
// named by KRO_TEST_RAISE (TERM or INT), so that the signal arrives while an
// output file is still under its temporary name.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

extern "C" int rename(const char* from, const char* to)
{
    const char* name = std::getenv("KRO_TEST_RAISE");
    if (name != nullptr)
        std::raise(std::strcmp(name, "INT") == 0 ? SIGINT : SIGTERM);
    using Rename = int (*)(const char*, const char*);
    static Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}
