// kro-render's entry.
#include "app/render_command_line.h"
#include "common/dump_file.h"
#include "common/report.h"
#include "text/text_cipher.h"

int main(int argc, char** argv)
{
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
