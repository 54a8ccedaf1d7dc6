// OBJECT to OBJECT.NEW: the whole object file through the text cipher.
#include "text/object_file.h"

#include <cstdint>
#include <memory>
#include <new>

#include "common/dump_file.h"
#include "common/game_file.h"
#include "common/report.h"
#include "text/text_cipher.h"

bool extractObjFile()
{
    static const char* const ctxt[2] = {"encrypted", "decrypted"};

    GameFile objfile;
    if (!openGameFile(objfile, "OBJECT")) {
        say("Couldn't open file: OBJECT\n");
        return false;
    }
    long objlength = getLength(objfile);

    DumpFile outfile;
    if (!openDumpFile(outfile, "OBJECT.NEW")) {
        say("Couldn't create outfile!\n");
        return false;
    }

    std::size_t size = static_cast<std::size_t>(objlength);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size > 0 ? size : 1]);
    if (!buffer) {
        say("Couldn't allocate %ld bytes of memory!\n", objlength);
        return false;
    }
    // The file is read as one item, so an empty file is a failed read.
    if (size == 0 || readAt(objfile, 0, reinterpret_cast<std::uint8_t*>(buffer.get()), size) != size) {
        say("Read error!\n");
        return false;
    }
    closeGameFile(objfile);

    // A file too short to have a sixth byte counts as one whose sixth byte is 0.
    int flag = size > 5 && buffer[5] != 0 ? 1 : 0;
    say("\nConverting %s OBJECT file to OBJECT.NEW... ", ctxt[flag]);
    decryptText(buffer.get(), objlength);

    writeDump(outfile, reinterpret_cast<const std::uint8_t*>(buffer.get()), size);
    if (!closeDumpFile(outfile)) {
        say("Error!\nWrite error!\n");
        return false;
    }
    say("Done.");
    return true;
}
