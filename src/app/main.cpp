// The program's entry.
#include "app/command_line.h"
#include "common/dump_file.h"
#include "text/text_cipher.h"

int main(int argc, char** argv)
{
    // The three set-up calls come before kroMain, whose status the process returns.
    openClosedStandardStreams();
    installDumpCleanup();
    loadTextKey();
    return kroMain(argc, argv);
}
