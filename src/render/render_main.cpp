// kro-render's entry.
#include <cstdio>

#include "common/dump_file.h"
#include "render/render_command_line.h"

// Installs the dump cleanup before rendering starts, and flushes stdout before returning
// renderMain's status.
int main(int argc, char** argv)
{
    installDumpCleanup();
    int status = renderMain(argc, argv);
    std::fflush(stdout);
    return status;
}
