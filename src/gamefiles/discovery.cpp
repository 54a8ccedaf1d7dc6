// Finding the game signature: the prefix of <sig>DIR and <sig>VOL.0.
#include "gamefiles/discovery.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/paths.h"
#include "common/report.h"
#include "gamefiles/directory.h"

namespace {

constexpr std::size_t PREFIX_SIZE = 10;  // at most 9 characters and a terminator
using Prefix = std::array<char, PREFIX_SIZE>;

// Copies the text before pattern over the first characters of prefix. No
// terminator is written: a shorter text leaves the tail of a longer earlier
// one in place. A name whose text before the pattern is longer than 9
// characters cannot be the game's and is passed over.
void overlayPrefix(Prefix& prefix, const std::string& name, const char* pattern)
{
    std::string::size_type at = name.find(pattern);
    if (at == std::string::npos || at == 0 || at > PREFIX_SIZE - 1)
        return;
    std::memcpy(prefix.data(), name.data(), at);
}

// The search of loadGameSig, passing over the version-2 directory names
// when asked.
bool scanFolder(const char* folder, bool withoutV2, GameSig& gameSig)
{
    Prefix dirString{};
    Prefix volString{};

    // Every regular file once, in the order the folder lists them; an
    // unreadable folder lists nothing.
    std::error_code error;
    const std::filesystem::directory_iterator end;
    for (std::filesystem::directory_iterator it(folder, error); !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string name = it->path().filename().string();
        // Hidden files are never the game's: the listing leaves them out,
        // as it does the temporaries and journals of kro and kro-pack
        // (.BIGDIR.kro123-0, .kro-switch).
        if (name.empty() || name[0] == '.')
            continue;
        if (withoutV2 &&
            std::find(std::begin(V2_DIRECTORY_NAMES), std::end(V2_DIRECTORY_NAMES), name) !=
                std::end(V2_DIRECTORY_NAMES))
            continue;
        overlayPrefix(dirString, name, "DIR");
        overlayPrefix(volString, name, "VOL.0");
    }

    if (std::strcmp(dirString.data(), volString.data()) != 0)
        return false;
    gameSig.fill('\0');
    std::memcpy(gameSig.data(), dirString.data(), std::strlen(dirString.data()));
    return true;
}

}  // namespace

bool loadGameSig(GameSig& gameSig) { return loadGameSigIn(".", gameSig); }

bool loadGameSigIn(const char* folder, GameSig& gameSig) { return scanFolder(folder, false, gameSig); }

bool loadGameSigWithoutV2(const char* folder, GameSig& gameSig) { return scanFolder(folder, true, gameSig); }

bool findGameIn(const char* folder, FoundGame& game)
{
    auto there = [&](const std::string& name) {
        std::error_code error;
        return std::filesystem::is_regular_file(pathIn(folder, name), error);
    };
    GameSig sig{};
    const bool found = loadGameSigIn(folder, sig);
    GameSig withoutV2{};
    bool v3 = found && there(std::string(sig.data()) + "DIR");
    if (!v3 && loadGameSigWithoutV2(folder, withoutV2) && there(std::string(withoutV2.data()) + "DIR")) {
        sig = withoutV2;
        v3 = true;
    }
    bool anyV2 = false;
    bool v2Beside = false;
    for (const char* name : V2_DIRECTORY_NAMES) {
        const bool here = there(name);
        anyV2 = anyV2 || here;
        // A version-3 game of signature LOG has a LOGDIR of its own.
        v2Beside = v2Beside || (here && std::string(sig.data()) + "DIR" != name);
    }
    if (v3) {
        game = {false, sig.data(), v2Beside};
        return true;
    }
    if (anyV2) {
        game = {true, "", false};
        return true;
    }
    game = {false, sig.data(), false};
    return found;
}

void gameNotFound()
{
    fatal(1,
        "Could not locate version 3 game files!\n"
        "Make sure you run KRO in a directory\n"
        "containing a game which uses AGI v3.\n");
}
