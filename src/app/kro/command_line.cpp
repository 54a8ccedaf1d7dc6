// The command line: one operation per run.
#include "app/kro/command_line.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/kro/operations.h"
#include "common/file_switch.h"
#include "common/folder_lock.h"
#include "common/report.h"
#include "gamefiles/buffers.h"
#include "gamefiles/directory.h"
#include "gamefiles/extract.h"

namespace {

constexpr int STATUS_OK = 0;
constexpr int STATUS_FAILED = 1;
constexpr int STATUS_USAGE = 2;

void printUsage()
{
    say("\nUsage: kro -l[2] logicnumber\n");
    say("       kro -s soundnumber\n");
    say("       kro -v viewnumber\n");
    say("       kro -p[2] picturenumber\n");
    say("       kro -o\n");
    say("       kro -w\n");
    say("       kro -a\n\n");
    say("You can use \"ALL\" instead of number to extract all files..\n");
}

// Decimal as atoi reads it: leading white space, one optional sign, digits up
// to the first other character; no digit reads as 0, and a value beyond int
// stops at the nearer bound.
int readNumber(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        text++;
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); text++) {
        value = value * 10 + (*text - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value < INT_MIN ? INT_MIN : -value);
    return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

int oneArgument(const char* option)
{
    // Only the second character counts; an empty argument has none.
    char letter = option[0] != '\0' ? option[1] : '\0';
    switch (letter) {
    case 'a':
        return extractComplete() ? STATUS_OK : STATUS_FAILED;
    case 'o':
        return extractObjFile() ? STATUS_OK : STATUS_FAILED;
    case 'w':
        return extractWordsTok() ? STATUS_OK : STATUS_FAILED;
    default:
        // No space before the colon here, one in invalidOption: both texts
        // are exact, and scripts match them; neither is a typo to mend.
        say("Invalid option: %s\n", option);
        return STATUS_USAGE;
    }
}

int invalidOption(const char* option)
{
    // With a space before the colon, unlike the one-argument text in
    // oneArgument: both are exact as they stand.
    say("Invalid option : %s\n", option);
    return STATUS_USAGE;
}

// The letter's resource type; false for any other letter.
bool letterType(char letter, AgiFileType& agiFileType)
{
    switch (letter) {
    case 'l':
        agiFileType = LOGIC;
        return true;
    case 'p':
        agiFileType = PICTURE;
        return true;
    case 'v':
        agiFileType = VIEW;
        return true;
    case 's':
        agiFileType = SOUND;
        return true;
    default:
        return false;
    }
}

int twoArguments(const char* option, const char* number)
{
    if (option[0] != '-')
        return invalidOption(option);
    int fileNum = readNumber(number);

    // The character after the letter: the end of the option, or "2". A lone
    // "-" has no character there at all.
    char letter = option[1];
    if (letter == '\0')
        return invalidOption(option);
    if (option[2] == '2')
        V2CONV = 1;
    else if (option[2] != '\0')
        return invalidOption(option);

    bool all = std::strcmp(number, "ALL") == 0;
    if (fileNum < 0 && !all) {
        say("File number must be a postive number\n");
        return STATUS_USAGE;
    }
    AgiFileType agiFileType = LOGIC;
    if (!letterType(letter, agiFileType))
        return invalidOption(option);
    // Views and sounds carry no message text.
    if (agiFileType == VIEW || agiFileType == SOUND)
        V2CONV = 0;
    if (all)
        return extractAll(agiFileType) ? STATUS_OK : STATUS_FAILED;
    extractFile(agiFileType, fileNum);
    return STATUS_OK;
}

int dispatch(int argc, char** argv)
{
    say("KRO v1.1 - AGIv3 resource extractor\n");
    if (argc == 0 || argc == 1) {
        printUsage();
        return STATUS_OK;
    }
    if (argc == 2)
        return oneArgument(argv[1]);
    if (argc == 3)
        return twoArguments(argv[1], argv[2]);
    return STATUS_USAGE;
}

}  // namespace

int kroMain(int argc, char** argv)
{
    V2CONV = 0;
    // The game is read only while no kro-pack writes it, and after a
    // switch of its files that a stopped kro-pack left is finished.
    FolderLock lock;
    lockFolder(lock, ".", false);
    std::string why;
    const LeftSwitch left = finishLeftSwitch(".", lock.held, why);
    if (left != LeftSwitch::NONE) {
        std::fprintf(stderr, "kro: %s\n", leftSwitchLine(left, ".", why).c_str());
        std::fflush(stderr);
    }
    if (left == LeftSwitch::STUCK)
        return STATUS_FAILED;
    int status;
    try {
        status = dispatch(argc, argv);
    } catch (const FatalExit& fatalExit) {
        status = fatalExit.status;
    } catch (const std::bad_alloc&) {
        status = STATUS_FAILED;
        try {
            say("Out of memory!\n");
        } catch (const FatalExit&) {
            // Standard output is gone too; the status says it all.
        }
    }
    return status;
}
