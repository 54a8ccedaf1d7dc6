// The operations a command line asks for: each opens its files, prints its
// progress and its errors, and says whether it succeeded.
#include "app/kro/operations.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "common/dump_file.h"
#include "common/game_file.h"
#include "common/report.h"
#include "gamefiles/directory.h"
#include "gamefiles/extract.h"
#include "text/object_file.h"
#include "text/vocabulary.h"

bool extractObjFile()
{
    GameFile objfile;
    if (!openGameFile(objfile, "OBJECT")) {
        say("Couldn't open file: OBJECT\n");
        return false;
    }
    long objlength = getLength(objfile);

    DumpFile outfile;
    if (nameIsFolder("OBJECT.NEW") || !openDumpFile(outfile, "OBJECT.NEW")) {
        say("Couldn't create outfile!\n");
        return false;
    }

    std::size_t size = static_cast<std::size_t>(objlength);
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size > 0 ? size : 1]);
    if (!buffer) {
        say("Couldn't allocate %ld bytes of memory!\n", objlength);
        return false;
    }
    // The file is read as one item, so an empty file is a failed read.
    if (size == 0 || readAt(objfile, 0, buffer.get(), size) != size) {
        say("Read error!\n");
        return false;
    }

    std::span<std::uint8_t> object(buffer.get(), size);
    say("\nConverting %s OBJECT file to OBJECT.NEW... ", objectFileState(object));
    convertObjectFile(object);

    writeDump(outfile, buffer.get(), size);
    if (!closeDumpFile(outfile)) {
        say("Error!\nWrite error!\n");
        return false;
    }
    say("Done.");
    return true;
}

bool extractWordsTok()
{
    GameFile in;
    if (!openGameFile(in, "WORDS.TOK")) {
        say("\nCouldn't open file: WORDS.TOK\n");
        return false;
    }
    DumpFile ut;
    if (nameIsFolder("WORDS.TXT") || !openDumpFile(ut, "WORDS.TXT")) {
        say("\nCouldn't create outfile!\n");
        return false;
    }
    say("\nConverting WORDS.TOK to WORDS.TXT... ");

    // The listing goes out in pieces, so that a vocabulary of any size needs
    // little memory.
    std::string text;
    listWords(in, text, [&ut](std::string& piece) {
        writeDump(ut, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
        piece.clear();
    });
    if (in.readError) {
        // What was read before the failure is no listing of the file.
        discardDumpFile(ut);
        say("Error!\nCannot read WORDS.TOK.\n");
        return false;
    }
    if (!closeDumpFile(ut)) {
        say("\nWrite error!\n");
        return false;
    }
    say("Done.");
    return true;
}

bool extractComplete()
{
    say("\nPlease wait while extracting...\n");
    // An entry passed over, or a failed OBJECT or WORDS.TOK step, is
    // reported by its own message; the next step runs all the same, and the
    // run's status says that something was not done.
    bool allDone = true;
    const FoundGame game = findGame();
    for (AgiFileType agiFileType : AGI_FILE_TYPES)
        allDone = extractAll(agiFileType, game) && allDone;
    allDone = extractObjFile() && allDone;
    allDone = extractWordsTok() && allDone;
    say("\n\nAll done!");
    return allDone;
}
