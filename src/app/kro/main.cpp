// The program's entry.
#include "app/kro/command_line.h"
#include "common/dump_file.h"
#include "common/report.h"
#include "text/text_cipher.h"

// Sets up process-wide state, the program's name first, then exits with the status kroMain
// returns.
int main(int argc, char** argv)
{
    setProgramName("kro");
    openClosedStandardStreams();
    installDumpCleanup();
    loadTextKey();
    return kroMain(argc, argv);
}
