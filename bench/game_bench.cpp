// kro -a against the cost of its own output: times kro -a on a large game
// beside cp -r of what it writes, counts their system calls, measures its
// peak memory, how its time grows with the game, kro-render's speed, and the
// decoder figures.
//   kro_game_bench KRO [KRO_BENCH [DEMO_FOLDER]]
//   kro_game_bench --write-game DIR    writes the large game into DIR
//   kro_game_bench --import KRO        the picture import's time and sizes alone
// Each timed figure is taken in rounds: kro and what it is held against run
// back to back in fresh folders, first one then the other in turn, and the
// figure is the median of the rounds' ratios with its interquartile range,
// so that a slow moment of the machine weighs on both sides of one ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "demo_game.h"
#include "fixture_game.h"
#include "large_game.h"

namespace fs = std::filesystem;

namespace {

struct Run {
    double seconds;
    long maxRssKiB;
};

std::string peakRssLauncher;

// Writes back what making the folders left to write, so that no timed run
// shares the disk and the journal with the write-back of its own set-up.
void settle(const fs::path& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}

// Runs a command in a folder with its output thrown away, once the file
// system has settled. With measure set
// the command runs under the peak memory launcher, which reports on the
// standard error that is read back here.
Run run(const fs::path& folder, std::vector<std::string> command, bool measure = false)
{
    int pipeFds[2] = {-1, -1};
    if (measure) {
        command.insert(command.begin(), peakRssLauncher);
        if (::pipe(pipeFds) != 0)
            std::exit(1);
    }
    settle(folder);
    std::fflush(stdout);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            ::_exit(126);
        if (measure)
            ::dup2(pipeFds[1], 2);
        std::vector<char*> argv;
        argv.reserve(command.size() + 1);
        for (const std::string& arg : command)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long rss = 0;
    if (measure) {
        ::close(pipeFds[1]);
        char text[64] = {};
        ssize_t got = ::read(pipeFds[0], text, sizeof text - 1);
        ::close(pipeFds[0]);
        rss = got > 0 ? std::atol(text) : 0;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed in %s\n", command[0].c_str(), folder.c_str());
        std::exit(1);
    }
    return {seconds, rss};
}

// The value below which the share q of the values lie, between neighbours.
double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    double at = q * static_cast<double>(values.size() - 1);
    std::size_t low = static_cast<std::size_t>(at);
    std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

double median(const std::vector<double>& values) { return quantile(values, 0.5); }

std::string spread(const std::vector<double>& values)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f (interquartile %.3f to %.3f)", median(values), quantile(values, 0.25),
        quantile(values, 0.75));
    return text;
}

// One round of a pair: both timed, a first in even rounds and b first in odd
// ones, so that neither always runs on a cache the other warmed.
std::pair<double, double> inTurn(int round, const std::function<double()>& a, const std::function<double()>& b)
{
    if (round % 2 == 0) {
        double first = a();
        return {first, b()};
    }
    double second = b();
    return {a(), second};
}

// The system calls a command makes, all its processes together, from
// strace -c -f; 0 when strace is not there.
long systemCalls(const fs::path& folder, const std::vector<std::string>& command, const fs::path& report)
{
    if (std::system("command -v strace >/dev/null 2>&1") != 0)
        return 0;
    std::vector<std::string> traced = {"strace", "-c", "-f", "-o", report.string()};
    traced.insert(traced.end(), command.begin(), command.end());
    run(folder, traced);
    std::FILE* in = std::fopen(report.c_str(), "r");
    if (in == nullptr)
        return 0;
    char line[256];
    long calls = 0;
    while (std::fgets(line, sizeof line, in) != nullptr) {
        // The last line: "100.00  0.001  1  4711  12  total".
        if (std::strstr(line, "total") != nullptr) {
            double percent = 0;
            double seconds = 0;
            long usecs = 0;
            if (std::sscanf(line, "%lf %lf %ld %ld", &percent, &seconds, &usecs, &calls) != 4)
                calls = 0;
        }
    }
    std::fclose(in);
    return calls;
}

void copyGame(const fs::path& from, const fs::path& to)
{
    fs::remove_all(to);
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

// kro-render -g on the large game after kro -a, in turn with the five
// modes that render the same files, one after another, each round in a
// fresh copy of the extracted game; then a second run with nothing changed,
// and the page's first screen in headless Chromium.
void galleryFigures(
    const std::string& kro, const std::string& kroRender, const fs::path& game, const fs::path& work, int rounds)
{
    const fs::path extracted = work / "extracted";
    const fs::path runFolder = work / "gallery";
    copyGame(game, extracted);
    run(extracted, {kro, "-a"});
    std::vector<std::vector<std::string>> modes;
    std::size_t resources = 0;
    for (auto [option, type] : {std::pair{"-p", "PICTURE"}, std::pair{"-v", "VIEW"}, std::pair{"-l", "LOGIC"},
             std::pair{"-s", "SOUND"}, std::pair{"-a", "SOUND"}}) {
        std::vector<std::string> command = {kroRender, option};
        for (const auto& entry : fs::directory_iterator(extracted / type))
            command.push_back(std::string(type) + "/" + entry.path().filename().string());
        resources += option[1] == 'a' ? 0 : command.size() - 2;
        modes.push_back(command);
    }
    // The resources a minute old, so that every rendering is newer than them
    // whatever the grain of the file system's clock.
    const auto past = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    for (const auto& entry : fs::recursive_directory_iterator(extracted))
        if (entry.is_regular_file())
            fs::last_write_time(entry.path(), past);
    auto fresh = [&] {
        fs::remove_all(runFolder);
        fs::copy(extracted, runFolder, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        for (const auto& entry : fs::recursive_directory_iterator(runFolder))
            if (entry.is_regular_file())
                fs::last_write_time(entry.path(), past);
    };
    std::vector<double> ratios;
    std::vector<double> galleryTimes;
    for (int r = 0; r < rounds; r++) {
        auto timeGallery = [&] {
            fresh();
            return run(runFolder, {kroRender, "-g", "."}).seconds;
        };
        auto timeModes = [&] {
            fresh();
            double seconds = 0;
            for (const std::vector<std::string>& mode : modes)
                seconds += run(runFolder, mode).seconds;
            return seconds;
        };
        auto [g, m] = inTurn(r, timeGallery, timeModes);
        galleryTimes.push_back(g);
        ratios.push_back(g / m);
    }
    std::printf("\nkro-render -g on the large game's %zu resources, on all cores: median %.2f ms; -g / -p, -v, -l, "
                "-s and -a one after another, per round: %s   (target: at most 1.50)\n",
        resources, median(galleryTimes) * 1e3, spread(ratios).c_str());
    fresh();
    run(runFolder, {kroRender, "-g", "."});
    std::vector<double> again(static_cast<std::size_t>(rounds));
    for (double& ms : again)
        ms = run(runFolder, {kroRender, "-g", "."}).seconds * 1e3;
    std::printf("  a second run with nothing changed, ms: %s   (target: under 200)\n", spread(again).c_str());
    std::fflush(stdout);
    const std::string firstScreen =
        "/usr/bin/python3 " KRO_SOURCE_DIR "/bench/first_screen.py '" + (runFolder / "index.html").string() + "'";
    if (std::system(firstScreen.c_str()) != 0)
        std::printf("  the first screen was not measured (bash scripts/deps.sh test installs Chromium)\n");
}

std::uintmax_t storedBytes(const fs::path& game)
{
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(game))
        if (entry.path().filename().string().find("VOL.") != std::string::npos)
            total += entry.file_size();
    return total;
}

}  // namespace

// kro-pack of the large game's layout (kro -a's output) into an empty
// folder, in turn with cat of the same files into one file; the packed
// volumes' size beside the game's own.
void packFigures(const std::string& kro, const fs::path& large, const fs::path& work, int rounds)
{
    const fs::path kroPack = fs::path(kro).parent_path() / "kro-pack";
    if (!fs::exists(kroPack))
        return;
    const fs::path layout = work / "pack-layout";
    const fs::path packed = work / "packed";
    copyGame(large, layout);
    run(layout, {kro, "-a"});
    std::string files;
    std::size_t count = 0;
    for (const char* type : {"LOGIC", "PICTURE", "VIEW", "SOUND"})
        for (const auto& entry : fs::directory_iterator(layout / type)) {
            files += ' ';
            files += type;
            files += '/';
            files += entry.path().filename().string();
            count++;
        }
    files += " OBJECT.NEW WORDS.TXT";
    const std::vector<std::string> cat = {"sh", "-c", "exec cat" + files + " > " + (work / "cat-out").string()};
    const std::vector<std::string> pack = {kroPack.string(), "-s", "BIG", "-o", packed.string()};
    auto emptied = [&] {
        fs::remove_all(packed);
        fs::create_directories(packed);
    };
    std::vector<double> ratios;
    std::vector<double> packTimes;
    for (int r = 0; r < rounds; r++) {
        auto timePack = [&] {
            emptied();
            return run(layout, pack).seconds;
        };
        auto timeCat = [&] { return run(layout, cat).seconds; };
        auto [p, c] = inTurn(r, timePack, timeCat);
        packTimes.push_back(p);
        ratios.push_back(p / c);
    }
    unsigned long long before = 0;
    unsigned long long after = 0;
    for (const auto& entry : fs::directory_iterator(large))
        if (entry.path().filename().string().find("VOL.") != std::string::npos)
            before += entry.file_size();
    for (const auto& entry : fs::directory_iterator(packed))
        if (entry.path().filename().string().find("VOL.") != std::string::npos)
            after += entry.file_size();
    std::printf("\nkro-pack of the large game's %zu resource files: median %.2f ms; kro-pack / cat of the same files "
                "into one, per round: %s   (target: at most 1.50)\n",
        count, median(packTimes) * 1e3, spread(ratios).c_str());
    std::printf("  the packed volumes: %llu bytes, the game's own %llu   (target: no larger)\n", after, before);
}

// kro -a on the large game packed as a version 2 game (kro-pack -2 of its
// layout), in turn with cp -r of that output, in fresh folders each round.
void versionTwoFigures(const std::string& kro, const fs::path& large, const fs::path& work, int rounds)
{
    const fs::path kroPack = fs::path(kro).parent_path() / "kro-pack";
    if (!fs::exists(kroPack))
        return;
    const fs::path layout = work / "v2-layout";
    const fs::path game = work / "v2-game";
    const fs::path outputs = work / "v2-outputs";
    const fs::path runFolder = work / "v2-run";
    const fs::path copyFolder = work / "v2-copy";
    copyGame(large, layout);
    run(layout, {kro, "-a"});
    fs::create_directories(game);
    run(layout, {kroPack.string(), "-2", "-o", game.string()});
    for (const char* name : {"OBJECT", "WORDS.TOK"})
        fs::copy_file(large / name, game / name, fs::copy_options::overwrite_existing);
    copyGame(game, outputs);
    run(outputs, {kro, "-a"});
    std::vector<std::string> copy = {
        "cp", "-r", "LOGIC", "PICTURE", "VIEW", "SOUND", "OBJECT.NEW", "WORDS.TXT", copyFolder.string()};
    std::vector<double> ratios;
    std::vector<double> kroTimes;
    for (int r = 0; r < rounds; r++) {
        auto timeKro = [&] {
            copyGame(game, runFolder);
            return run(runFolder, {kro, "-a"}).seconds;
        };
        auto timeCopy = [&] {
            fs::remove_all(copyFolder);
            fs::create_directories(copyFolder);
            return run(outputs, copy).seconds;
        };
        auto [k, c] = inTurn(r, timeKro, timeCopy);
        kroTimes.push_back(k);
        ratios.push_back(k / c);
    }
    std::printf("\nkro -a on the large game as a version-2 game (kro-pack -2): median %.2f ms; kro / cp -r of its "
                "output, per round: %s   (target: at most 1.20)\n",
        median(kroTimes) * 1e3, spread(ratios).c_str());
}

// kro-render -c of kro-render's own PNGs of pictures against -p of the same
// pictures, on one thread, round by round in turn; and the sizes the import
// comes to. Three sets: the demo's rooms and the fixture game's scenes
// (drawn with lines and fills) and the first 21 of the large game's random
// pictures.
void importFigures(const std::string& kro, const fs::path& work, int rounds)
{
    const std::string render = (fs::path(kro).parent_path() / "kro-render").string();
    gw::Files large = bench::largeGame(256);
    gw::writeFiles(work / "large", large);
    run(work / "large", {kro, "-p", "ALL"});
    struct Set {
        const char* name;
        gw::Files pictures;
    };
    std::vector<Set> sets(3);
    sets[0].name = "the demo's rooms";
    sets[1].name = "the fixture game's scenes";
    sets[2].name = "the first 21 random pictures of the large game";
    for (const auto& [name, bytes] : gw::demoResources())
        if (name.rfind("PICTURE/", 0) == 0)
            sets[0].pictures[name.substr(8)] = bytes;
    for (const auto& [name, bytes] : gw::fixtureGame().extracted)
        if (name.rfind("PICTURE/", 0) == 0)
            sets[1].pictures[name.substr(8)] = bytes;
    for (int n = 0; n < 21; n++) {
        const std::string name = "PICTURE." + std::to_string(n);
        std::ifstream in(work / "large" / "PICTURE" / name, std::ios::binary);
        sets[2].pictures[name] = gw::Bytes(std::istreambuf_iterator<char>(in), {});
    }
    for (const Set& set : sets) {
        const fs::path folder = work / "import" / set.name;
        gw::writeFiles(folder, set.pictures);
        std::vector<std::string> draw = {render, "-j", "1", "-p"};
        std::vector<std::string> import = {render, "-j", "1", "-c"};
        for (const auto& [name, bytes] : set.pictures) {
            draw.push_back(name);
            import.push_back(name + ".vis.png");
        }
        run(folder, draw);
        std::vector<double> ratios;
        for (int round = 0; round < rounds; round++) {
            const auto [imported, drawn] = inTurn(
                round, [&] { return run(folder, import).seconds; }, [&] { return run(folder, draw).seconds; });
            ratios.push_back(imported / drawn);
        }
        std::vector<double> sizes;
        for (const auto& [name, bytes] : set.pictures) {
            const auto made = fs::file_size(folder / name);
            sizes.push_back(static_cast<double>(made) / static_cast<double>(bytes.size()));
        }
        std::printf("kro-render -c of %zu PNGs of %s: %s of the time of -p drawing them, one thread (target: at "
                    "most 4); the pictures made %.2f to %.2f times the bytes (median %.2f; target on drawn "
                    "pictures: at most 2)\n",
            set.pictures.size(), set.name, spread(ratios).c_str(), quantile(sizes, 0), quantile(sizes, 1),
            median(sizes));
    }
}

int main(int argc, char** argv)
{
    // kro_game_bench --write-game DIR: the large game alone, for profiling.
    if (argc == 3 && std::strcmp(argv[1], "--write-game") == 0) {
        gw::writeFiles(argv[2], bench::largeGame(256));
        return 0;
    }
    // kro_game_bench --pack KRO: the kro-pack figures alone; --v2 KRO:
    // kro -a on the version-2 game alone.
    const bool packOnly = argc == 3 && std::strcmp(argv[1], "--pack") == 0;
    const bool v2Only = argc == 3 && std::strcmp(argv[1], "--v2") == 0;
    const bool importOnly = argc == 3 && std::strcmp(argv[1], "--import") == 0;
    if (packOnly || v2Only || importOnly) {
        argv++;
        argc--;
    }
    if (argc < 2) {
        std::printf("usage: kro_game_bench KRO [KRO_BENCH [DEMO_FOLDER]]\n       kro_game_bench --pack KRO\n"
                    "       kro_game_bench --v2 KRO\n       kro_game_bench --import KRO\n"
                    "       kro_game_bench --write-game DIR\n"
                    "(kro_peak_rss must stand beside KRO)\n");
        return 2;
    }
    const std::string kro = fs::absolute(argv[1]).string();
    peakRssLauncher = (fs::absolute(argv[1]).parent_path() / "kro_peak_rss").string();
    const char* roundsSetting = std::getenv("BENCH_ROUNDS");
    const int rounds = roundsSetting != nullptr ? std::max(1, std::atoi(roundsSetting)) : 21;
    std::string pattern = (fs::temp_directory_path() / "kro-game-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    const fs::path work = pattern;

    struct Size {
        const char* name;
        int entries;
    };
    if (importOnly) {
        importFigures(kro, work, rounds);
        fs::remove_all(work);
        return 0;
    }
    if (packOnly || v2Only) {
        gw::writeFiles(work / "games" / "large", bench::largeGame(256));
        if (packOnly)
            packFigures(kro, work / "games" / "large", work, rounds);
        else
            versionTwoFigures(kro, work / "games" / "large", work, rounds);
        fs::remove_all(work);
        return 0;
    }
    const Size sizes[] = {{"quarter", 64}, {"half", 128}, {"large", 256}, {"double", 512}};
    // The games are made in a child process, so that the memory they take
    // is not this process's.
    std::fflush(stdout);
    pid_t maker = ::fork();
    if (maker == 0) {
        for (const Size& size : sizes)
            gw::writeFiles(work / "games" / size.name, bench::largeGame(size.entries));
        ::_exit(0);
    }
    int made = 0;
    ::waitpid(maker, &made, 0);
    if (!WIFEXITED(made) || WEXITSTATUS(made) != 0)
        return 1;
    const fs::path large = work / "games" / "large";
    std::printf("large game: 256 entries per type, %.2f MB stored in %d volumes\n",
        static_cast<double>(storedBytes(large)) / 1e6,
        static_cast<int>(
            std::count_if(fs::directory_iterator(large), fs::directory_iterator(), [](const fs::directory_entry& e) {
                return e.path().filename().string().find("VOL.") != std::string::npos;
            })));

    // kro -a, and cp -r of the same output made once beforehand, in fresh
    // folders each round, taking turns at going first.
    const fs::path runFolder = work / "run";
    const fs::path copyFolder = work / "copy";
    const fs::path outputs = work / "outputs";
    const std::vector<std::string> outputNames = {"LOGIC", "PICTURE", "VIEW", "SOUND", "OBJECT.NEW", "WORDS.TXT"};
    copyGame(large, outputs);
    run(outputs, {kro, "-a"});
    auto copyCommand = [&] {
        std::vector<std::string> command = {"cp", "-r"};
        command.insert(command.end(), outputNames.begin(), outputNames.end());
        command.push_back(copyFolder.string());
        return command;
    };
    auto timeKro = [&] {
        copyGame(large, runFolder);
        return run(runFolder, {kro, "-a"}).seconds;
    };
    auto timeCopy = [&] {
        fs::remove_all(copyFolder);
        fs::create_directories(copyFolder);
        return run(outputs, copyCommand()).seconds;
    };
    std::vector<double> kroTimes;
    std::vector<double> cpTimes;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; r++) {
        auto [k, c] = inTurn(r, timeKro, timeCopy);
        kroTimes.push_back(k);
        cpTimes.push_back(c);
        ratios.push_back(k / c);
    }
    std::uintmax_t outputBytes = 0;
    std::size_t outputFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(copyFolder))
        if (entry.is_regular_file()) {
            outputBytes += entry.file_size();
            outputFiles++;
        }
    std::printf("\nkro -a on the large game (%zu files, %.2f MB written), %d rounds:\n", outputFiles,
        static_cast<double>(outputBytes) / 1e6, rounds);
    std::printf("  kro -a            median %8.2f ms\n", median(kroTimes) * 1e3);
    std::printf("  cp -r its output  median %8.2f ms\n", median(cpTimes) * 1e3);
    std::printf("  kro / cp, per round: %s   (target: at most 1.00)\n", spread(ratios).c_str());

    // System calls per output file.
    copyGame(large, runFolder);
    long kroCalls = systemCalls(runFolder, {kro, "-a"}, work / "kro.strace");
    fs::remove_all(copyFolder);
    fs::create_directories(copyFolder);
    long cpCalls = systemCalls(outputs, copyCommand(), work / "cp.strace");
    if (kroCalls > 0 && cpCalls > 0)
        std::printf("  system calls per output file (strace -c -f): kro %.1f, cp %.1f\n",
            static_cast<double>(kroCalls) / static_cast<double>(outputFiles),
            static_cast<double>(cpCalls) / static_cast<double>(outputFiles));
    else
        std::printf("  system calls per output file: strace is not there (Debian: strace)\n");

    // kro -a again in a folder that holds its whole output, against cp -r
    // over an existing copy: over the same files, and over older ones of
    // the same names that differ (the outputs of another game's seed), put
    // back before each round.
    {
        const fs::path again = work / "again";
        const fs::path otherOutputs = work / "other-outputs";
        copyGame(large, again);
        run(again, {kro, "-a"});
        fs::remove_all(otherOutputs);
        fs::create_directories(otherOutputs);
        gw::writeFiles(otherOutputs, bench::largeGame(256, 2));
        run(otherOutputs, {kro, "-a"});
        fs::remove_all(copyFolder);
        fs::create_directories(copyFolder);
        run(outputs, copyCommand());
        auto putBackOlder = [&](const fs::path& folder) {
            for (const std::string& name : outputNames) {
                fs::remove_all(folder / name);
                fs::copy(otherOutputs / name, folder / name, fs::copy_options::recursive);
            }
        };
        for (bool differ : {false, true}) {
            std::vector<double> againRatios;
            std::vector<double> againTimes;
            for (int r = 0; r < rounds; r++) {
                auto timeKroAgain = [&] {
                    if (differ)
                        putBackOlder(again);
                    return run(again, {kro, "-a"}).seconds;
                };
                auto timeCopyAgain = [&] {
                    if (differ)
                        putBackOlder(copyFolder);
                    return run(outputs, copyCommand()).seconds;
                };
                auto [k, c] = inTurn(r, timeKroAgain, timeCopyAgain);
                againTimes.push_back(k);
                againRatios.push_back(k / c);
            }
            std::printf("kro -a again over %s: median %.2f ms; kro / cp -r over an existing copy, per round: %s   "
                        "(target: at most 1.00)\n",
                differ ? "older outputs that differ" : "its own output", median(againTimes) * 1e3,
                spread(againRatios).c_str());
        }
    }

    // The floor: the same files made from memory with mkdir, open, write
    // and close alone, timed inside this process (no start-up, which kro's
    // time has), in turn with kro -a.
    {
        std::vector<std::pair<fs::path, std::string>> files;
        for (const auto& entry : fs::recursive_directory_iterator(copyFolder))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                files.emplace_back(
                    fs::relative(entry.path(), copyFolder), std::string(std::istreambuf_iterator<char>(in), {}));
            }
        const fs::path floorFolder = work / "floor";
        auto timeFloor = [&] {
            fs::remove_all(floorFolder);
            fs::create_directories(floorFolder);
            settle(floorFolder);
            const auto start = std::chrono::steady_clock::now();
            for (const char* type : {"LOGIC", "PICTURE", "VIEW", "SOUND"})
                ::mkdir((floorFolder / type).c_str(), 0777);
            for (const auto& [name, bytes] : files) {
                const int fd = ::open((floorFolder / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
                    ::close(fd) != 0)
                    std::exit(1);
            }
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        std::vector<double> floorRatios;
        std::vector<double> floorTimes;
        for (int r = 0; r < rounds; r++) {
            auto [k, f] = inTurn(r, timeKro, timeFloor);
            floorTimes.push_back(f);
            floorRatios.push_back(k / f);
        }
        std::printf("the floor, the same %zu files made from memory with open, write and close: median %.2f ms; "
                    "kro -a / floor, per round: %s   (target: at most 1.20)\n",
            files.size(), median(floorTimes) * 1e3, spread(floorRatios).c_str());
    }

    // Peak memory.
    long largeRss = 0;
    long demoRss = 0;
    for (int r = 0; r < 3; r++) {
        copyGame(large, runFolder);
        largeRss = std::max(largeRss, run(runFolder, {kro, "-a"}, true).maxRssKiB);
        if (argc >= 4) {
            copyGame(argv[3], runFolder);
            demoRss = std::max(demoRss, run(runFolder, {kro, "-a"}, true).maxRssKiB);
        }
    }
    std::printf("\npeak resident memory of kro -a:\n");
    if (demoRss > 0)
        std::printf("  demo game   %6ld KiB\n", demoRss);
    std::printf("  large game  %6ld KiB\n", largeRss);
    if (demoRss > 0)
        std::printf("  difference  %6ld KiB   (target: within 1024 KiB)\n", largeRss - demoRss);

    // Scaling: what each doubling of the game adds. Linear growth doubles
    // the step from one doubling to the next; start-up is in none of them.
    std::printf("\nkro -a by game size, median of %d rounds, and what each doubling adds:\n", rounds);
    double previousTime = 0;
    double previousStep = 0;
    int previousEntries = 0;
    for (const Size& size : sizes) {
        std::vector<double> times;
        for (int r = 0; r < rounds; r++) {
            copyGame(work / "games" / size.name, runFolder);
            times.push_back(run(runFolder, {kro, "-a"}).seconds);
        }
        double t = median(times);
        std::printf("  %-8s %4d entries per type  %8.2f ms", size.name, size.entries, t * 1e3);
        if (previousEntries > 0) {
            double step = t - previousTime;
            std::printf("   +%7.2f ms for %4d more (%.3f ms per entry)", step * 1e3, size.entries - previousEntries,
                step * 1e3 / (4.0 * (size.entries - previousEntries)));
            if (previousStep > 0)
                std::printf(", %.2f x the step before", step / previousStep);
            previousStep = step;
        }
        std::printf("\n");
        previousTime = t;
        previousEntries = size.entries;
    }
    std::printf("  (linear: each step twice the one before, the time per entry the same)\n");

    // kro-render on every picture of the large game, both screens drawn and
    // written, each round into a fresh folder, so that no image is one of an
    // earlier round to replace.
    const fs::path kroRender = fs::absolute(argv[1]).parent_path() / "kro-render";
    if (fs::exists(kroRender)) {
        copyGame(large, runFolder);
        run(runFolder, {kro, "-p", "ALL"});
        const fs::path pictures = work / "pictures";
        copyGame(runFolder / "PICTURE", pictures);
        std::vector<std::string> command = {kroRender.string(), "-p"};
        for (const auto& entry : fs::directory_iterator(pictures))
            command.push_back("PICTURE/" + entry.path().filename().string());
        const std::size_t count = command.size() - 2;
        std::vector<std::string> oneCore = command;
        oneCore.insert(oneCore.begin() + 1, {"-j", "1"});
        std::vector<double> rates;
        std::vector<double> oneCoreRates;
        unsigned long long pngBytes = 0;
        for (int r = 0; r < rounds; r++) {
            for (bool all : {true, false}) {
                fs::remove_all(runFolder);
                fs::create_directories(runFolder);
                fs::copy(pictures, runFolder / "PICTURE");
                const double seconds = run(runFolder, all ? command : oneCore).seconds;
                (all ? rates : oneCoreRates).push_back(static_cast<double>(count) / seconds);
            }
            pngBytes = 0;
            for (const auto& entry : fs::directory_iterator(runFolder / "PICTURE"))
                if (entry.path().extension() == ".png")
                    pngBytes += entry.file_size();
        }
        std::printf("\nkro-render -p on the large game's %zu pictures, pictures per second: on one core %s (target: "
                    "at least 600), on all cores %s (target: at least 5000); %llu bytes of PNG files\n",
            count, spread(oneCoreRates).c_str(), spread(rates).c_str(), pngBytes);

        // Listing every logic and converting every sound, each round into a
        // fresh folder, beside extracting the logics with kro.
        for (const auto& kind : {std::tuple{"LOGIC", "-l", "logics"}, std::tuple{"SOUND", "-s", "sounds"}}) {
            // Named, not bound: lambdas below take them.
            const char* const type = std::get<0>(kind);
            const char* const option = std::get<1>(kind);
            const char* const what = std::get<2>(kind);
            copyGame(large, runFolder);
            run(runFolder, {kro, option, "ALL"});
            const fs::path inputs = work / type;
            copyGame(runFolder / type, inputs);
            std::vector<std::string> render = {kroRender.string(), option};
            for (const auto& entry : fs::directory_iterator(inputs))
                render.push_back(std::string(type) + "/" + entry.path().filename().string());
            const std::size_t files = render.size() - 2;
            std::vector<std::string> renderOneCore = render;
            renderOneCore.insert(renderOneCore.begin() + 1, {"-j", "1"});
            std::vector<double> oneCorePerSecond;
            std::vector<double> perSecond;
            std::vector<double> renderTimes;
            std::vector<double> extractTimes;
            std::vector<double> ratios;
            for (int r = 0; r < rounds; r++) {
                auto timeRender = [&] {
                    fs::remove_all(runFolder);
                    fs::create_directories(runFolder);
                    fs::copy(inputs, runFolder / type);
                    return run(runFolder, render).seconds;
                };
                auto timeExtract = [&] {
                    copyGame(large, runFolder);
                    return run(runFolder, {kro, option, "ALL"}).seconds;
                };
                auto [t, e] = inTurn(r, timeRender, timeExtract);
                perSecond.push_back(static_cast<double>(files) / t);
                fs::remove_all(runFolder);
                fs::create_directories(runFolder);
                fs::copy(inputs, runFolder / type);
                oneCorePerSecond.push_back(static_cast<double>(files) / run(runFolder, renderOneCore).seconds);
                renderTimes.push_back(t);
                extractTimes.push_back(e);
                ratios.push_back(t / e);
            }
            std::printf("kro-render %s on the large game's %zu %s, files per second: on all cores %s, on one core %s\n",
                option, files, what, spread(perSecond).c_str(), spread(oneCorePerSecond).c_str());
            std::printf("  median %.2f ms; kro %s ALL extracts them in %.2f ms; kro-render / kro, per round: %s\n",
                median(renderTimes) * 1e3, option, median(extractTimes) * 1e3, spread(ratios).c_str());
        }

        // The sounds played through the chip's model: seconds of sound made
        // per second of one core, and the whole game's sounds on all cores.
        {
            copyGame(large, runFolder);
            run(runFolder, {kro, "-s", "ALL"});
            const fs::path sounds = work / "sounds";
            copyGame(runFolder / "SOUND", sounds);
            std::vector<std::string> play = {kroRender.string(), "-a"};
            for (const auto& entry : fs::directory_iterator(sounds))
                play.push_back("SOUND/" + entry.path().filename().string());
            std::vector<std::string> onOneCore = play;
            onOneCore.insert(onOneCore.begin() + 1, {"-j", "1"});
            std::vector<double> factors;
            std::vector<double> allCores;
            double soundSeconds = 0;
            for (int r = 0; r < rounds; r++) {
                fs::remove_all(runFolder);
                fs::create_directories(runFolder);
                fs::copy(sounds, runFolder / "SOUND");
                const Run one = run(runFolder, onOneCore);
                soundSeconds = 0;
                for (const auto& entry : fs::directory_iterator(runFolder / "SOUND"))
                    if (entry.path().extension() == ".wav")
                        soundSeconds += static_cast<double>(fs::file_size(entry.path()) - 44) / 2 / 44100;
                factors.push_back(soundSeconds / one.seconds);
                fs::remove_all(runFolder / "SOUND");
                fs::copy(sounds, runFolder / "SOUND");
                allCores.push_back(run(runFolder, play).seconds);
            }
            std::printf("kro-render -a on the large game's %zu sounds (%.0f s of sound): %s seconds of sound per "
                        "second of one core (target: at least 1000); on all cores %.0f ms (target: under 1 s)\n",
                play.size() - 2, soundSeconds, spread(factors).c_str(), median(allCores) * 1e3);
        }

        // Assembling the 250 listings back into logics, in turn with
        // listing them, each round into a fresh folder of logics or listings.
        copyGame(large, runFolder);
        run(runFolder, {kro, "-l", "ALL"});
        const fs::path logics = work / "logics";
        copyGame(runFolder / "LOGIC", logics);
        std::vector<std::string> list = {kroRender.string(), "-l"};
        std::vector<std::string> assemble = {kroRender.string(), "-c"};
        for (const auto& entry : fs::directory_iterator(logics)) {
            list.push_back("LOGIC/" + entry.path().filename().string());
            assemble.push_back("LOGIC/" + entry.path().filename().string() + ".txt");
        }
        fs::remove_all(runFolder);
        fs::create_directories(runFolder);
        fs::copy(logics, runFolder / "LOGIC");
        run(runFolder, list);
        const fs::path listings = work / "listings";
        fs::create_directories(listings);
        for (const auto& entry : fs::directory_iterator(runFolder / "LOGIC"))
            if (entry.path().extension() == ".txt")
                fs::copy(entry.path(), listings / entry.path().filename());
        // Once, the check that makes the figure mean something: every
        // assembled logic is the logic it was listed from, byte for byte.
        fs::remove_all(runFolder);
        fs::create_directories(runFolder);
        fs::copy(listings, runFolder / "LOGIC");
        run(runFolder, assemble);
        std::size_t same = 0;
        for (const auto& entry : fs::directory_iterator(logics)) {
            std::ifstream a(entry.path(), std::ios::binary);
            std::ifstream b(runFolder / "LOGIC" / entry.path().filename(), std::ios::binary);
            same += std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {});
        }
        std::printf("\nkro-render -c: %zu of the %zu listings assemble back to their logics byte for byte\n", same,
            assemble.size() - 2);
        std::vector<double> ratios;
        std::vector<double> assembleTimes;
        for (int r = 0; r < rounds; r++) {
            auto timeAssemble = [&] {
                fs::remove_all(runFolder);
                fs::create_directories(runFolder);
                fs::copy(listings, runFolder / "LOGIC");
                return run(runFolder, assemble).seconds;
            };
            auto timeList = [&] {
                fs::remove_all(runFolder);
                fs::create_directories(runFolder);
                fs::copy(logics, runFolder / "LOGIC");
                return run(runFolder, list).seconds;
            };
            auto [a, l] = inTurn(r, timeAssemble, timeList);
            assembleTimes.push_back(a);
            ratios.push_back(a / l);
        }
        std::printf("kro-render -c on the large game's %zu listings: median %.2f ms; -c / -l, per round: %s   "
                    "(target: at most 1.00)\n",
            assemble.size() - 2, median(assembleTimes) * 1e3, spread(ratios).c_str());

        galleryFigures(kro, kroRender.string(), large, work, rounds);
    }
    packFigures(kro, large, work, rounds);
    versionTwoFigures(kro, large, work, rounds);
    fs::remove_all(work);

    if (argc >= 3) {
        std::printf("\ndecoders:\n");
        std::fflush(stdout);
        std::string command = std::string(argv[2]) + " --benchmark_min_time=0.5";
        return std::system(command.c_str()) == 0 ? 0 : 1;
    }
    return 0;
}
