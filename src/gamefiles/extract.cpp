// Copying resources out of the volume files.
#include "gamefiles/extract.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "codecs/lzw.h"
#include "codecs/picture.h"
#include "common/dump_file.h"
#include "common/game_file.h"
#include "common/report.h"
#include "common/resource_names.h"
#include "gamefiles/buffers.h"
#include "gamefiles/directory.h"
#include "gamefiles/discovery.h"
#include "logic/logic_messages.h"

namespace {

// A type's directory: in version 3 its part of <sig>DIR, found through the
// header; in version 2 a file of its own, all entries.
struct TypeDirectory {
    GameFile file;
    std::string name;
    bool there = false;  // version 2: the type has a directory file
    long long entries = 0;
};

// Opens the type's directory. A version-3 game without its directory file
// ends the run; a version-2 type without one has no resources.
void openDirectory(TypeDirectory& dir, const FoundGame& game, AgiFileType agiFileType)
{
    dir.name = game.v2 ? V2_DIRECTORY_NAMES[agiFileType] : game.sig + "DIR";
    dir.there = openGameFile(dir.file, dir.name);
    if (!game.v2 && !dir.there)
        fatal(1, "Error opening file : %s\n", dir.name.c_str());
    if (!dir.there)
        return;
    if (!game.v2) {
        // Rounded up: a last entry cut short is read on into what follows.
        dir.entries = (directoryLength(dir.file, agiFileType) + 2) / 3;
        return;
    }
    const long length = getLength(dir.file);
    dir.entries = length / 3;
    if (length % 3 != 0) {
        std::fprintf(stderr,
            "kro: %s: %ld byte%s after its last whole entry (a damaged directory); the whole "
            "entries are read\n",
            dir.name.c_str(), length % 3, length % 3 == 1 ? "" : "s");
        std::fflush(stderr);
    }
}

DirEntry entryOf(TypeDirectory& dir, const FoundGame& game, AgiFileType agiFileType, int fileNum)
{
    return game.v2 ? readV2Entry(dir.file, fileNum) : readEntry(dir.file, agiFileType, fileNum);
}

// A read that failed (not a file that ended) leaves bytes that only look
// like data: the run ends instead.
void checkRead(const GameFile& file, const std::string& name)
{
    if (file.readError)
        fatal(1, "Error!\nCannot read %s.", name.c_str());
}

// The volume file in use. Entries of one type mostly lie in one volume after
// another, so the file stays open from one entry to the next while they
// name the same volume.
struct Volume {
    GameFile file;
    std::string name;
};

// The first read of a record: its header and the bytes of a record of up to
// 8 KiB in all, which most are.
constexpr std::size_t FIRST_READ = 8192;

// Opens the entry's volume file and reads the record there into sierraBuf.
// Returns false when the record is not there: no signature, or the file
// ends inside the header. Stored bytes past the end of the file read as zero.
bool readRecord(const FoundGame& game, const DirEntry& entry, Volume& volume, resHeaderType& resHeader)
{
    std::string volFileName = game.sig + "VOL." + std::to_string(entryVolume(entry));
    GameFile& volFile = volume.file;
    if (volFileName != volume.name || volFile.fd < 0) {
        volume.name.clear();
        if (!openGameFile(volFile, volFileName))
            fatal(1, "Error!\nCannot open %s.", volFileName.c_str());
        volume.name = volFileName;
    }

    // One read takes the header and, for most records, all of their bytes;
    // a longer record is read on from there.
    long volFilePos = entryPosition(entry);
    const std::size_t headerSize = game.v2 ? V2_RECORD_HEADER_SIZE : RECORD_HEADER_SIZE;
    std::array<std::uint8_t, RECORD_HEADER_SIZE> raw{};
    std::size_t got =
        readAtInto(volFile, volFilePos, {raw.data(), headerSize}, {sierraBuf.data(), FIRST_READ - RECORD_HEADER_SIZE});
    checkRead(volFile, volFileName);
    if (got < headerSize)
        return false;
    // A version-2 record is stored as it stands, whatever its type.
    resHeader = game.v2 ? decodeV2RecordHeader(raw.data()) : decodeRecordHeader(raw.data());
    if (resHeader.sig != RECORD_SIG)
        return false;

    std::size_t have = got - headerSize;
    if (have < resHeader.fLen) {
        have += readAt(
            volFile, volFilePos + static_cast<long>(headerSize + have), sierraBuf.data() + have, resHeader.fLen - have);
        checkRead(volFile, volFileName);
    }
    if (have < resHeader.fLen)
        std::memset(sierraBuf.data() + have, 0, resHeader.fLen - have);
    return true;
}

// Writes the record in sierraBuf to dumpFileName through its decoder.
void writeRecord(LzwTables& tables, const resHeaderType& resHeader, const std::string& dumpFileName)
{
    DumpFile dumpFile;
    if (!openDumpFile(dumpFile, dumpFileName))
        fatal(1, "Error opening dump file : %s\n", dumpFileName.c_str());

    if (resHeader.compType & 0x80) {
        dumpAGIv2PIC(sierraBuf.data(), resHeader.fLen, dumpFile);
    } else if (resHeader.decompSize == resHeader.fLen) {
        // Stored as it is.
        writeDump(dumpFile, sierraBuf.data(), resHeader.fLen);
    } else {
        if (!expand(tables, {sierraBuf.data(), resHeader.fLen}, outputBuf, resHeader.decompSize))
            fatal(1, "Fatal error during code expansion.\n");
        if (V2CONV)
            dumpAGIv2LOG(outputBuf.data(), resHeader.decompSize, dumpFile);
        else
            writeDump(dumpFile, outputBuf.data(), resHeader.decompSize);
    }

    if (!closeDumpFile(dumpFile)) {
        // A folder with the file's name could not be opened as the file.
        if (dumpFile.folderInTheWay)
            fatal(1, "Error opening dump file : %s\n", dumpFileName.c_str());
        fatal(1, "Error writing dump file : %s\n", dumpFileName.c_str());
    }
}

// The entry of one resource, from a directory file opened for it alone.
DirEntry findEntry(const FoundGame& game, AgiFileType agiFileType, int fileNum)
{
    TypeDirectory dir;
    openDirectory(dir, game, agiFileType);
    // A number past the type's part of the directory would read the next
    // type's entries: there is no such resource, as for an empty entry.
    bool inDirectory = dir.there && fileNum < dir.entries;
    DirEntry entry = inDirectory ? entryOf(dir, game, agiFileType, fileNum) : NO_ENTRY;
    checkRead(dir.file, dir.name);
    if (!inDirectory || isEmptyEntry(entry))
        fatal(1, "Resource file doesn't exist\n");
    return entry;
}

}  // namespace

void dumpAGIv2PIC(const std::uint8_t* picBuf, int picLen, DumpFile& v2File)
{
    std::size_t length = picLen < 0 ? 0 : static_cast<std::size_t>(picLen);
    std::size_t written = expandPicture({picBuf, length}, outputBuf);
    writeDump(v2File, outputBuf.data(), written);
}

void dumpAGIv2LOG(std::uint8_t* logBuf, int logLen, DumpFile& dumpFile)
{
    if (logLen <= 0)
        return;
    convertLogicMessages(logBuf, logLen);
    writeDump(dumpFile, logBuf, static_cast<std::size_t>(logLen));
}

void extractFile(AgiFileType agiFileType, int fileNum)
{
    const FoundGame game = findGame();

    DirEntry entry = findEntry(game, agiFileType, fileNum);
    resHeaderType resHeader{};
    {
        // The volume is closed again before the output is written.
        Volume volume;
        if (!readRecord(game, entry, volume, resHeader))
            fatal(1,
                "Error: The DIR file appears to be corrupt.\n"
                "       Resource is not at the specified location.\n");
    }

    LzwTables tables;
    std::string dumpFileName = resourceFileName(agiFileType, fileNum);
    say("Extracting %s... ", dumpFileName.c_str());
    writeRecord(tables, resHeader, dumpFileName);
    say("Done.\n");
}

FoundGame findGame()
{
    FoundGame game;
    if (!findGameIn(".", game))
        gameNotFound();
    if (game.v2FilesBeside) {
        std::fprintf(stderr,
            "kro: %sDIR is a version-3 game: the version-2 directory files beside it were left "
            "alone\n",
            game.sig.c_str());
        std::fflush(stderr);
    }
    return game;
}

bool extractAll(AgiFileType agiFileType) { return extractAll(agiFileType, findGame()); }

bool extractAll(AgiFileType agiFileType, const FoundGame& game)
{
    TypeDirectory dir;
    openDirectory(dir, game, agiFileType);

    const std::string dirName = RESOURCE_TYPES[agiFileType];
    say("Extracting %s files... ", dirName.c_str());

    // An existing folder is used as it is; when the folder cannot be made,
    // the first output file cannot be created and says so.
    std::error_code ignored;
    std::filesystem::create_directory(dirName, ignored);
    checkRead(dir.file, dir.name);

    LzwTables tables;
    Volume volume;
    bool allExtracted = true;
    for (int fileNum = 0; fileNum < dir.entries; fileNum++) {
        DirEntry entry = entryOf(dir, game, agiFileType, fileNum);
        checkRead(dir.file, dir.name);
        if (isEmptyEntry(entry))
            continue;
        resHeaderType resHeader{};
        if (!readRecord(game, entry, volume, resHeader)) {
            say("\nWarning: %s.%d was not extracted because of an incorrect DIR entry.", dirName.c_str(), fileNum);
            allExtracted = false;
            continue;
        }
        writeRecord(tables, resHeader, dirName + "/" + resourceFileName(agiFileType, fileNum));
    }

    say("Done.\n");
    return allExtracted;
}
