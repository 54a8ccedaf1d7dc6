// kro-render's entry.
#include <malloc.h>

#include "app/render/render_command_line.h"
#include "common/dump_file.h"
#include "common/report.h"
#include "text/text_cipher.h"

int main(int argc, char** argv)
{
    // Every image takes zlib's tables of a few hundred KiB afresh; the
    // allocator keeps them for the next image instead of giving them back
    // to the system and faulting them in again (a fifth of a picture's time).
    mallopt(M_MMAP_THRESHOLD, 1 << 22);
    mallopt(M_TRIM_THRESHOLD, 1 << 26);
    setProgramName("kro-render");
    openClosedStandardStreams();
    installDumpCleanup();
    loadTextKey();
    try {
        return renderMain(argc, argv);
    } catch (const FatalExit& fatalExit) {
        // Standard output could not be written.
        return fatalExit.status;
    }
}
