// kro-pack's entry.
#include <cstdio>
#include <malloc.h>
#include <new>

#include "app/pack/pack_program.h"
#include "common/dump_file.h"
#include "common/report.h"
#include "text/text_cipher.h"

int main(int argc, char** argv)
{
    // The threads that compress take their memory from one heap that grows
    // in large steps and never shrinks during the run: every change to the
    // process's mappings stops every core that runs one of its threads,
    // and with a heap per thread they cost a third of the run.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    setProgramName("kro-pack");
    openClosedStandardStreams();
    installDumpCleanup();
    loadTextKey();
    try {
        return packMain(argc, argv);
    } catch (const FatalExit& fatalExit) {
        // Standard output could not be written, before anything changed.
        return fatalExit.status;
    } catch (const std::bad_alloc&) {
        // Every output still unfinished has gone with its owner on the way.
        std::fputs("kro-pack: out of memory: nothing was changed\n", stderr);
        return 1;
    }
}
