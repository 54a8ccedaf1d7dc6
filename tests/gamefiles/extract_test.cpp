// Extraction: the decoder each record gets, progress texts and failures.
#include <gtest/gtest.h>

#include "game_writer.h"
#include "kro_runner.h"

namespace {

using gw::Bytes;
using kt::CliCase;

// Builds small games with the writer, runs the program on them and compares the printed text, exit
// status and files in the folder. Most constants below are both input and expected output: the
// writer packs them into records, and extraction must give the same bytes back. gameT joins them
// into one game with LZW, picture and stored records, which the first test reads intact and the
// second damages in various ways. The last two tests write their own games of stored sounds to
// check short and long records.
const std::vector<std::string> MESSAGES = {"Hello there.", "", "This message is long enough to need the key twice."};
const Bytes CODE = gw::hex("0C 01 12 03 FF");
// Built at start-up from CODE and MESSAGES, so those must stay declared above it. LOGIC_V2 is the
// same logic in the form that -l2 gives for an LZW record.
const Bytes LOGIC_PLAIN = gw::makeLogic(CODE, MESSAGES);
const Bytes LOGIC_V2 = gw::makeLogicV2(CODE, MESSAGES);
const Bytes PICTURE = gw::makePicture(5, 600);
// Stored as it is, with the picture commands' bytes in it.
const Bytes VIEW_PLAIN = gw::hex("01 01 F0 F2 00 F0 12 F2 34 FF F0");
const Bytes VIEW_LZW = gw::makeView(9, 3);
const Bytes SOUND = gw::makeText(4, 300);
// A stream whose strings loop until the decode stack is full.
const Bytes LOOPING_STREAM = gw::hex("00 83 0C 14 38 30 20");

gw::Resource at(int volume, gw::Record record) { return {volume, std::move(record)}; }

// Game T: LOGIC 0 LZW (vol 0), LOGIC 1 stored (vol 1); PICTURE 0; VIEW 0
// stored, VIEW 1 LZW; SOUND 0 empty, SOUND 1 LZW; no second volume for
// anything else.
gw::Game gameT()
{
    gw::Game game;
    game.sig = "T";
    // entries is indexed by type in directory order, LOGIC, PICTURE, VIEW, SOUND, and the place in
    // each list is the resource number. Adding or moving a resource here also shifts the indexes
    // that recordPosition takes.
    game.entries[0] = {at(0, gw::lzwRecord(LOGIC_PLAIN)), at(1, gw::plainRecord(LOGIC_PLAIN))};
    game.entries[1] = {at(0, gw::pictureRecord(PICTURE))};
    game.entries[2] = {at(0, gw::plainRecord(VIEW_PLAIN)), at(1, gw::lzwRecord(VIEW_LZW))};
    game.entries[3] = {at(1, gw::plainRecord({})), at(0, gw::lzwRecord(SOUND))};
    return game;
}

std::string done(const std::string& name) { return "Extracting " + name + "... Done.\n"; }

TEST(Extract, EachKindOfRecordGetsItsDecoder)
{
    gw::Files files = gw::writeGame(gameT());
    // In these cases the record picks the decoder, and the flag changes only the form of an LZW
    // logic: -l2 gives LOGIC_V2 for LOGIC 0 but leaves the stored LOGIC 1 alone, and -p2 gives the
    // same picture as -p. VIEW_PLAIN would come out altered if a stored record went through the
    // picture decoder. The last case expects the logic made with a key taken from the environment.
    const CliCase cases[] = {
        {.name = "LZW logic",
            .args = {"-l", "0"},
            .files = files,
            .out = done("LOGIC.0"),
            .status = 0,
            .written = {{"LOGIC.0", LOGIC_PLAIN}}},
        {.name = "LZW logic in version-2 form",
            .args = {"-l2", "0"},
            .files = files,
            .out = done("LOGIC.0"),
            .status = 0,
            .written = {{"LOGIC.0", LOGIC_V2}}},
        {.name = "a stored logic is not converted",
            .args = {"-l2", "1"},
            .files = files,
            .out = done("LOGIC.1"),
            .status = 0,
            .written = {{"LOGIC.1", LOGIC_PLAIN}}},
        {.name = "picture",
            .args = {"-p", "0"},
            .files = files,
            .out = done("PICTURE.0"),
            .status = 0,
            .written = {{"PICTURE.0", PICTURE}}},
        {.name = "picture with the flag",
            .args = {"-p2", "0"},
            .files = files,
            .out = done("PICTURE.0"),
            .status = 0,
            .written = {{"PICTURE.0", PICTURE}}},
        {.name = "a stored view comes out as stored",
            .args = {"-v", "0"},
            .files = files,
            .out = done("VIEW.0"),
            .status = 0,
            .written = {{"VIEW.0", VIEW_PLAIN}}},
        {.name = "LZW view",
            .args = {"-v", "1"},
            .files = files,
            .out = done("VIEW.1"),
            .status = 0,
            .written = {{"VIEW.1", VIEW_LZW}}},
        {.name = "a record of no bytes",
            .args = {"-s", "0"},
            .files = files,
            .out = done("SOUND.0"),
            .status = 0,
            .written = {{"SOUND.0", {}}}},
        {.name = "LZW sound",
            .args = {"-s", "1"},
            .files = files,
            .out = done("SOUND.1"),
            .status = 0,
            .written = {{"SOUND.1", SOUND}}},
        {.name = "an existing file is replaced",
            .args = {"-s", "1"},
            .files = gw::with(files, {{"SOUND.1", {1, 2}}}),
            .out = done("SOUND.1"),
            .status = 0,
            .written = {{"SOUND.1", SOUND}}},
        {.name = "a type with an empty directory",
            .args = {"-p", "ALL"},
            .files =
                [&] {
                    // Clearing the list gives PICTURE no entries at all, and the type's folder is
                    // still expected.
                    gw::Game g = gameT();
                    g.entries[1].clear();
                    return gw::writeGame(g);
                }(),
            .out = "Extracting PICTURE files... Done.\n",
            .status = 0,
            .written = {{"PICTURE/", {}}}},
        {.name = "every resource of a type",
            .args = {"-v", "ALL"},
            .files = files,
            .out = "Extracting VIEW files... Done.\n",
            .status = 0,
            .written = {{"VIEW/VIEW.0", VIEW_PLAIN}, {"VIEW/VIEW.1", VIEW_LZW}}},
        {.name = "the text key setting",
            .args = {"-l2", "0"},
            .files = files,
            .out = done("LOGIC.0"),
            .status = 0,
            .written = {{"LOGIC.0", gw::makeLogicV2(CODE, MESSAGES, "Quibbet")}},
            .options = {.env = {"KRO_TEXT_KEY=Quibbet"}}},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

// Position in its volume of a resource's record.
std::size_t recordPosition(const gw::Files& files, int entryIndex)
{
    const Bytes& dir = files.at("TDIR");
    // Skips the 8 bytes of start offsets and 3 bytes for each earlier entry, so entry 1 is at byte
    // 11. entryIndex counts through all types, which works only while their directories follow
    // each other without gaps.
    std::size_t e = 8 + 3 * static_cast<std::size_t>(entryIndex);
    // The volume, in the high four bits of the first byte, is masked off, so the caller must know
    // it. Bytes 10 01 2C give position 300, in volume 1.
    return (dir[e] & 0x0F) * 65536u + dir[e + 1] * 256u + dir[e + 2];
}

TEST(Extract, DamagedGamesAndTheirTexts)
{
    const gw::Files good = gw::writeGame(gameT());
    const std::string corrupt = "Error: The DIR file appears to be corrupt.\n"
                                "       Resource is not at the specified location.\n";

    gw::Files noVolume1 = good;
    // LOGIC 1 is in volume 1 and LOGIC 0 in volume 0, so -l ALL writes one file before it fails.
    noVolume1.erase("TVOL.1");

    gw::Files badSig = good;  // LOGIC 0's record signature turned round
    // The header starts with the signature, so this swap spoils it and leaves the lengths and data
    // as they were.
    std::swap(badSig["TVOL.0"][recordPosition(good, 0)], badSig["TVOL.0"][recordPosition(good, 0) + 1]);
    const std::vector<std::pair<std::string, std::uint16_t>> WORDS = {{"door", 3}, {"dog", 18}};
    const Bytes OBJECT = gw::makeObject({{"key", 2}});
    gw::Files badSigWithSideFiles = badSig;
    // -a also converts OBJECT and WORDS.TOK, which gameT lacks. With both present, the passed-over
    // LOGIC 0 is what makes the run end with 1.
    badSigWithSideFiles["OBJECT"] = OBJECT;
    badSigWithSideFiles["WORDS.TOK"] = gw::makeWordsTok(WORDS);

    gw::Files pastEnd = good;  // LOGIC 0's entry points past the end of volume 0
    // LOGIC 0's entry is bytes 8 to 10, so changing the middle one moves its position to 0xF000 or
    // beyond and keeps its volume.
    pastEnd["TDIR"][9] = 0xF0;

    gw::Files cutHeader = good;  // volume 1 ends inside LOGIC 1's header
    // Of the 7 header bytes 5 remain; the two that hold the data length are gone.
    cutHeader["TVOL.1"].resize(recordPosition(good, 1) + 5);

    gw::Files looping = good;  // LOGIC 0 is a stream that cannot be expanded
    {
        gw::Game g = gameT();
        // Put together by hand, because lzwRecord would encode a valid stream. The record claims
        // 100 expanded bytes.
        g.entries[0][0] = at(0, gw::Record{0, 100, LOOPING_STREAM});
        looping = gw::writeGame(g);
    }
    gw::Files loopingWithOld = looping;
    loopingWithOld["LOGIC.0"] = gw::bytesOf("an older LOGIC.0");
    gw::Files loopingSecond = good;
    {
        gw::Game g = gameT();
        // Here LOGIC 1 is the bad one, so LOGIC 0 is written before the run ends.
        g.entries[0][1] = at(1, gw::Record{0, 100, LOOPING_STREAM});
        loopingSecond = gw::writeGame(g);
        loopingSecond["LOGIC/LOGIC.1"] = gw::bytesOf("older");
    }

    // A bad record header is an error for a single resource; in an ALL run it gives a warning, the
    // other resources are still extracted and the status is 1. A missing volume or a stream that
    // cannot be expanded ends either kind of run. For a single resource the volume and header are
    // checked before the Extracting text is printed, and expansion comes after it. A warning
    // starts with a line break and ends without one, so Done. follows it directly.
    const CliCase cases[] = {
        {.name = "a missing volume",
            .args = {"-l", "1"},
            .files = noVolume1,
            .out = "Error!\nCannot open TVOL.1.",
            .status = 1},
        {.name = "a missing volume ends -l ALL; files written before stay",
            .args = {"-l", "ALL"},
            .files = noVolume1,
            .out = "Extracting LOGIC files... Error!\nCannot open TVOL.1.",
            .status = 1,
            .written = {{"LOGIC/LOGIC.0", LOGIC_PLAIN}}},
        {.name = "a corrupt header", .args = {"-l", "0"}, .files = badSig, .out = corrupt, .status = 1},
        {.name = "a corrupt header in -l ALL is passed over",
            .args = {"-l", "ALL"},
            .files = badSig,
            .out = "Extracting LOGIC files... \nWarning: LOGIC.0 was not extracted because of an incorrect DIR "
                   "entry.Done.\n",
            .status = 1,
            .written = {{"LOGIC/LOGIC.1", LOGIC_PLAIN}}},
        {.name = "a passed-over entry makes -a end with 1",
            .args = {"-a"},
            .files = badSigWithSideFiles,
            .out =
                "\nPlease wait while extracting...\n"
                "Extracting LOGIC files... \nWarning: LOGIC.0 was not extracted because of an incorrect DIR "
                "entry.Done.\n"
                "Extracting PICTURE files... Done.\nExtracting VIEW files... Done.\nExtracting SOUND files... Done.\n"
                "\nConverting decrypted OBJECT file to OBJECT.NEW... Done."
                "\nConverting WORDS.TOK to WORDS.TXT... Done.\n\nAll done!",
            .status = 1,
            .written = {{"LOGIC/LOGIC.1", LOGIC_PLAIN}, {"PICTURE/PICTURE.0", PICTURE}, {"VIEW/VIEW.0", VIEW_PLAIN},
                {"VIEW/VIEW.1", VIEW_LZW}, {"SOUND/SOUND.0", {}}, {"SOUND/SOUND.1", SOUND},
                {"OBJECT.NEW", gw::cipher(OBJECT)}, {"WORDS.TXT", gw::bytesOf(gw::wordsListing(WORDS))}}},
        {.name = "an entry past the end of its volume",
            .args = {"-l", "0"},
            .files = pastEnd,
            .out = corrupt,
            .status = 1},
        {.name = "a volume that ends inside the header",
            .args = {"-l", "1"},
            .files = cutHeader,
            .out = corrupt,
            .status = 1},
        {.name = "two warnings, each on a line of its own",
            .args = {"-l", "ALL"},
            .files =
                [&] {
                    // The two kinds of damage are in different files, TDIR for LOGIC 0 and TVOL.1
                    // for LOGIC 1, so they do not disturb each other.
                    gw::Files f = pastEnd;
                    f["TVOL.1"].resize(recordPosition(good, 1) + 5);
                    return f;
                }(),
            .out = "Extracting LOGIC files... "
                   "\nWarning: LOGIC.0 was not extracted because of an incorrect DIR entry."
                   "\nWarning: LOGIC.1 was not extracted because of an incorrect DIR entry.Done.\n",
            .status = 1,
            .written = {{"LOGIC/", {}}}},
        {.name = "damaged LZW data",
            .args = {"-l", "0"},
            .files = looping,
            .out = "Extracting LOGIC.0... Fatal error during code expansion.\n",
            .status = 1},
        {.name = "damaged LZW data leaves an older file as it was",
            .args = {"-l", "0"},
            .files = loopingWithOld,
            .out = "Extracting LOGIC.0... Fatal error during code expansion.\n",
            .status = 1},
        {.name = "damaged LZW data in -l ALL keeps the files before and the older file",
            .args = {"-l", "ALL"},
            .files = loopingSecond,
            .out = "Extracting LOGIC files... Fatal error during code expansion.\n",
            .status = 1,
            .written = {{"LOGIC/LOGIC.0", LOGIC_PLAIN}}},
        {.name = "a plain file in the folder's place",
            .args = {"-l", "ALL"},
            .files = gw::with(good, {{"LOGIC", {1}}}),
            .out = "Extracting LOGIC files... Error opening dump file : LOGIC/LOGIC.0\n",
            .status = 1},
        {.name = "a folder in the output's place",
            .args = {"-l", "0"},
            .files = gw::with(good, {{"LOGIC.0/", {}}}),
            .out = "Extracting LOGIC.0... Error opening dump file : LOGIC.0\n",
            .status = 1},
    };
    for (const CliCase& c : cases)
        kt::expectCase(c);
}

TEST(Extract, StoredBytesPastTheEndOfTheVolumeReadAsZero)
{
    // Two stored records; the second claims 40 bytes and only 3 are there.
    // Its missing bytes are zeros, not the first record's bytes.
    gw::Game g;
    g.sig = "T";
    // The first record is the longer one, 60 bytes against 40, and both are read in one run, so
    // leftovers from it would show as AA in the second output.
    g.entries[3] = {at(0, gw::plainRecord(Bytes(60, 0xAA))), at(0, gw::plainRecord(Bytes(40, 0xBB)))};
    gw::Files files = gw::writeGame(g);
    // The second record is the last in the volume, so this takes 37 of its 40 bytes and leaves
    // both headers whole.
    files["TVOL.0"].resize(files["TVOL.0"].size() - 37);
    Bytes expected = {0xBB, 0xBB, 0xBB};
    // The output keeps the 40 bytes that the header claims: three BB and 37 zeros.
    expected.resize(40, 0);
    kt::expectCase({.name = "short last record",
        .args = {"-s", "ALL"},
        .files = files,
        .out = "Extracting SOUND files... Done.\n",
        .status = 0,
        .written = {{"SOUND/SOUND.0", Bytes(60, 0xAA)}, {"SOUND/SOUND.1", expected}}});
}

TEST(Extract, RecordsOfAnyLengthComeOutWhole)
{
    // Around the length that one read takes with the header, far past it,
    // and the longest; the last is cut short by the end of its volume.
    const std::size_t lengths[] = {8184, 8185, 8186, 20000, 65535, 12000};
    gw::Game g;
    g.sig = "T";
    gw::Files written;
    // With the 7-byte header, 8185 bytes make 8192, and its neighbours are one less and one more.
    // 65535 is the most that the header's two length bytes can hold.
    for (std::size_t n = 0; n < std::size(lengths); n++) {
        Bytes data = gw::makeText(static_cast<std::uint32_t>(n), lengths[n]);
        // All the records go into volume 0, so the last one starts past 65535 and its position
        // needs the low bits of the entry's first byte.
        g.entries[3].push_back(at(0, gw::plainRecord(data)));
        written["SOUND/SOUND." + std::to_string(n)] = data;
    }
    gw::Files files = gw::writeGame(g);
    // Only the last record is cut: SOUND.5 keeps 9000 of its 12000 bytes.
    files["TVOL.0"].resize(files["TVOL.0"].size() - 3000);
    Bytes& cut = written["SOUND/SOUND.5"];
    // The missing tail is expected as zeros, not as a shorter file. If lengths are added, the cut
    // record's name above must follow the last index.
    std::fill(cut.end() - 3000, cut.end(), 0);
    kt::expectCase({.name = "long records",
        .args = {"-s", "ALL"},
        .files = files,
        .out = "Extracting SOUND files... Done.\n",
        .status = 0,
        .written = written});
}

}  // namespace
