// kro -a against the cost of its own output: times kro -a on a large game
// beside cp -r of what it writes, its peak memory, how its time grows with
// the game, and the decoder figures.
//   kro_game_bench KRO [KRO_BENCH [DEMO_FOLDER]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "large_game.h"

namespace fs = std::filesystem;

namespace {

struct Run {
    double seconds;
    long maxRssKiB;
};

std::string peakRssLauncher;

// Runs a command in a folder with its output thrown away. With measure set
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void copyGame(const fs::path& from, const fs::path& to)
{
    fs::remove_all(to);
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive);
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

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("usage: kro_game_bench KRO [KRO_BENCH [DEMO_FOLDER]]\n(kro_peak_rss must stand beside KRO)\n");
        return 2;
    }
    const std::string kro = fs::absolute(argv[1]).string();
    peakRssLauncher = (fs::absolute(argv[1]).parent_path() / "kro_peak_rss").string();
    const char* roundsSetting = std::getenv("BENCH_ROUNDS");
    const int rounds = roundsSetting != nullptr ? std::atoi(roundsSetting) : 7;
    std::string pattern = (fs::temp_directory_path() / "kro-game-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    const fs::path work = pattern;

    struct Size {
        const char* name;
        int entries;
    };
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

    // kro -a and cp -r of its output, alternating, each in fresh folders.
    std::vector<double> kroTimes;
    std::vector<double> cpTimes;
    long largeRss = 0;
    const fs::path runFolder = work / "run";
    const fs::path copyFolder = work / "copy";
    for (int r = 0; r < rounds; r++) {
        copyGame(large, runFolder);
        kroTimes.push_back(run(runFolder, {kro, "-a"}).seconds);
        fs::remove_all(copyFolder);
        fs::create_directories(copyFolder);
        Run c = run(runFolder,
            {"cp", "-r", "LOGIC", "PICTURE", "VIEW", "SOUND", "OBJECT.NEW", "WORDS.TXT", copyFolder.string()});
        cpTimes.push_back(c.seconds);
    }
    std::uintmax_t outputBytes = 0;
    std::size_t outputFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(copyFolder))
        if (entry.is_regular_file()) {
            outputBytes += entry.file_size();
            outputFiles++;
        }
    double kroMedian = median(kroTimes);
    double cpMedian = median(cpTimes);
    std::printf("\nkro -a on the large game (%zu files, %.2f MB written), median of %d rounds:\n", outputFiles,
        static_cast<double>(outputBytes) / 1e6, rounds);
    std::printf("  kro -a            %8.2f ms\n", kroMedian * 1e3);
    std::printf("  cp -r its output  %8.2f ms\n", cpMedian * 1e3);
    std::printf("  ratio             %8.2f   (target: at most 1.20)\n", kroMedian / cpMedian);

    // Peak memory.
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

    // Scaling.
    std::printf("\nkro -a by game size, median of %d rounds:\n", rounds);
    double smallest = 0;
    for (const Size& size : sizes) {
        std::vector<double> times;
        for (int r = 0; r < rounds; r++) {
            copyGame(work / "games" / size.name, runFolder);
            times.push_back(run(runFolder, {kro, "-a"}).seconds);
        }
        double t = median(times);
        if (smallest == 0)
            smallest = t;
        double share = static_cast<double>(size.entries) / sizes[0].entries;
        std::printf("  %-8s %4d entries per type  %8.2f ms  %5.2f x the smallest  (%.2f of its share)\n", size.name,
            size.entries, t * 1e3, t / smallest, t / smallest / share);
    }
    std::printf("  (target: the largest at most 1.10 of its share)\n");

    // kro-render on every picture of the large game, both screens drawn and
    // written, in one run.
    const fs::path kroRender = fs::absolute(argv[1]).parent_path() / "kro-render";
    if (fs::exists(kroRender)) {
        copyGame(large, runFolder);
        run(runFolder, {kro, "-p", "ALL"});
        std::vector<std::string> command = {kroRender.string(), "-p"};
        command.reserve(2 +
            static_cast<std::size_t>(
                std::distance(fs::directory_iterator(runFolder / "PICTURE"), fs::directory_iterator())));
        for (const auto& entry : fs::directory_iterator(runFolder / "PICTURE"))
            command.push_back("PICTURE/" + entry.path().filename().string());
        std::vector<double> times(static_cast<std::size_t>(rounds));
        for (double& time : times)
            time = run(runFolder, command).seconds;
        std::size_t pictures = command.size() - 2;
        double t = median(times);
        std::printf("\nkro-render -p on the large game's %zu pictures: %.2f ms, %.0f pictures per second "
                    "(target: at least 300)\n",
            pictures, t * 1e3, static_cast<double>(pictures) / t);
    }
    fs::remove_all(work);

    if (argc >= 3) {
        std::printf("\ndecoders:\n");
        std::fflush(stdout);
        std::string command = std::string(argv[2]) + " --benchmark_min_time=0.5";
        return std::system(command.c_str()) == 0 ? 0 : 1;
    }
    return 0;
}
