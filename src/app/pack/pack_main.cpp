// kro-pack's entry.
#include "app/pack/pack_program.h"
#include "common/dump_file.h"
#include "common/report.h"
#include "text/text_cipher.h"

int main(int argc, char** argv)
{
    openClosedStandardStreams();
    installDumpCleanup();
    loadTextKey();
    try {
        return packMain(argc, argv);
    } catch (const FatalExit& fatalExit) {
        // Standard output could not be written.
        return fatalExit.status;
    }
}
