// Copying resources out of the volume files.
#include "gamefiles/extract.h"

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

std::string openDirectory(GameFile& dirFile, const std::string& gameSig)
{
    std::string dirFileName = gameSig + "DIR";
    if (!openGameFile(dirFile, dirFileName))
        fatal(1, "Error opening file : %s\n", dirFileName.c_str());
    return dirFileName;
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
bool readRecord(const std::string& gameSig, const DirEntry& entry, Volume& volume, resHeaderType& resHeader)
{
    std::string volFileName = gameSig + "VOL." + std::to_string(entryVolume(entry));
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
    std::array<std::uint8_t, RECORD_HEADER_SIZE> raw{};
    std::size_t got = readAtInto(volFile, volFilePos, raw, {sierraBuf.data(), FIRST_READ - RECORD_HEADER_SIZE});
    checkRead(volFile, volFileName);
    if (got < RECORD_HEADER_SIZE)
        return false;
    resHeader = decodeRecordHeader(raw.data());
    if (resHeader.sig != RECORD_SIG)
        return false;

    std::size_t have = got - RECORD_HEADER_SIZE;
    if (have < resHeader.fLen) {
        have += readAt(volFile, volFilePos + static_cast<long>(RECORD_HEADER_SIZE + have), sierraBuf.data() + have,
            resHeader.fLen - have);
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
DirEntry findEntry(const std::string& gameSig, AgiFileType agiFileType, int fileNum)
{
    GameFile dirFile;
    std::string dirFileName = openDirectory(dirFile, gameSig);
    // A number past the type's part of the directory would read the next
    // type's entries: there is no such resource, as for an empty entry.
    bool inDirectory = 3LL * fileNum < directoryLength(dirFile, agiFileType);
    DirEntry entry = readEntry(dirFile, agiFileType, fileNum);
    checkRead(dirFile, dirFileName);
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
    std::string gameSig = findGame();

    DirEntry entry = findEntry(gameSig, agiFileType, fileNum);
    resHeaderType resHeader{};
    {
        // The volume is closed again before the output is written.
        Volume volume;
        if (!readRecord(gameSig, entry, volume, resHeader))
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

std::string findGame()
{
    GameSig gameSig{};
    if (!loadGameSig(gameSig))
        gameNotFound();
    return gameSig.data();
}

bool extractAll(AgiFileType agiFileType) { return extractAll(agiFileType, findGame()); }

bool extractAll(AgiFileType agiFileType, const std::string& gameSig)
{
    GameFile dirFile;
    std::string dirFileName = openDirectory(dirFile, gameSig);

    const std::string dirName = RESOURCE_TYPES[agiFileType];
    say("Extracting %s files... ", dirName.c_str());

    // An existing folder is used as it is; when the folder cannot be made,
    // the first output file cannot be created and says so.
    std::error_code ignored;
    std::filesystem::create_directory(dirName, ignored);

    std::uint16_t dirLength = directoryLength(dirFile, agiFileType);
    checkRead(dirFile, dirFileName);

    LzwTables tables;
    Volume volume;
    bool allExtracted = true;
    for (int fileNum = 0; 3 * fileNum < dirLength; fileNum++) {
        DirEntry entry = readEntry(dirFile, agiFileType, fileNum);
        checkRead(dirFile, dirFileName);
        if (isEmptyEntry(entry))
            continue;
        resHeaderType resHeader{};
        if (!readRecord(gameSig, entry, volume, resHeader)) {
            say("\nWarning: %s.%d was not extracted because of an incorrect DIR entry.", dirName.c_str(), fileNum);
            allExtracted = false;
            continue;
        }
        writeRecord(tables, resHeader, dirName + "/" + resourceFileName(agiFileType, fileNum));
    }

    say("Done.\n");
    return allExtracted;
}
