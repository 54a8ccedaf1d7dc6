// Runs the real kro binary in a fresh folder and reads back what it left.
#include "kro_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kt {

// mkdtemp fills in the X characters in place, so the pattern must be a writable string. path is
// set only once the folder exists; if the constructor throws, the destructor does not run and
// nothing is removed.
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kro-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

// Every call takes an error code, so cleanup does not throw out of a destructor. The iterator goes
// into a folder only when it is incremented, so each folder gets its owner modes back just before
// it is opened.
TempDir::~TempDir()
{
    std::error_code ignored;
    // Restore the modes a test may have taken away, so that all can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored))
            std::filesystem::permissions(
                it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    // The iterator visits what is below path but not path itself, so the top folder needs its own
    // call before the removal.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
}

namespace {

// Reads both pipes until each reaches its end, closing them on the way. Waiting on both at once
// matters: reading one to its end first would hang if the program blocked on the other, full pipe.
std::string drain(int outFd, int errFd, std::string& err)
{
    std::string out;
    // A pipe that the test closed already is not waited for.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    // Counts the pipes still to be read. poll skips an entry whose descriptor is negative, so a
    // pipe passed as -1 is neither counted nor read.
    int open = (outFd >= 0 ? 1 : 0) + (errFd >= 0 ? 1 : 0);
    char buffer[65536];
    while (open > 0) {
        // A wait that a signal interrupts is taken up again.
        if (::poll(fds, 2, -1) < 0)
            continue;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            // One read for each report from poll, so it does not block. When the writer has gone,
            // poll reports the hang-up, read returns 0 and the pipe is closed below.
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                // From here poll passes over this entry, and the descriptor cannot be closed
                // twice.
                fds[i].fd = -1;
                open--;
            }
        }
    }
    return out;
}

}  // namespace

RunResult runKro(const std::filesystem::path& folder, const std::vector<std::string>& args, const RunOptions& options)
{
    return runProgram(KRO_BINARY, folder, args, options);
}

// Starts and at once drains the program, so its output may be larger than a pipe holds.
RunResult runProgram(const std::string& program, const std::filesystem::path& folder,
    const std::vector<std::string>& args, const RunOptions& options)
{
    Running running = startProgram(program, folder, args, options);
    return finishProgram(running);
}

namespace {

// Seconds on a clock that is not set back or forward; only the difference of two calls has a
// meaning.
double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

// The child sets up its descriptors, folder, environment, signals and limits, then becomes the
// program. The parent closes its copies of the write ends, since drain would otherwise never see
// the end of either pipe. Exit status 120 means the folder could not be entered, 121 that the
// program could not be run.
Running startProgram(const std::string& program, const std::filesystem::path& folder,
    const std::vector<std::string>& args, const RunOptions& options)
{
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");
    pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        if (!options.stdoutFile.empty()) {
            // Opened before the change of folder, so a relative name counts from the test's own
            // working folder. Standard output then no longer leads to the pipe, and RunResult::out
            // stays empty.
            int out = ::open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
        }
        ::dup2(options.mergeErrors ? 1 : errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        // Standard input is at its end from the first read, so a program that reads it does not
        // wait for a terminal.
        int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        // If descriptor 0 was free, open returned it, and closing it here would take standard
        // input away again.
        if (devNull != 0)
            ::close(devNull);
        // Comes after every open above, because open takes the lowest free number and would fill a
        // stream closed earlier.
        for (int fd : options.closedStreams)
            ::close(fd);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(120);
        ::unsetenv("KRO_TEXT_KEY");
        if (options.faultShim)
            ::setenv("LD_PRELOAD", KRO_FAULT_SHIM, 1);
        // These come after the changes above, so a test can set KRO_TEXT_KEY again. putenv keeps
        // the pointer instead of copying, which holds because options lives until execv.
        for (const std::string& setting : options.env)
            ::putenv(const_cast<char*>(setting.c_str()));
        // What a shell gives a command: the signals at their defaults but
        // for those asked to be ignored.
        for (int sig : {SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            std::signal(sig, SIG_DFL);
        // An ignored signal stays ignored across execv. This loop must follow the one for the
        // defaults, or a signal named in both would lose its setting.
        for (int sig : options.ignoredSignals)
            std::signal(sig, SIG_IGN);
        // No core file from SIGQUIT in the folder under test.
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Zero is a real limit, under which no file can grow; a negative value leaves the
        // inherited one. The limit applies to files, not to the pipes.
        if (options.fileSizeLimit >= 0) {
            rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // execv wants writable strings and a null pointer at the end: for the arguments -l and
        // OBJECT.NEW the array holds the program, -l, OBJECT.NEW and null. The copies are complete
        // before their addresses are taken, since a growing vector would move them.
        std::vector<char*> argv;
        std::string name = program;
        argv.push_back(name.data());
        std::vector<std::string> copies(args);
        for (std::string& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(121);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    return {pid, outPipe[0], errPipe[0], now()};
}

// Drains before it waits: a program blocked on a full pipe would never exit. Afterwards running is
// back at its defaults, so the old process id and descriptors are not used again.
RunResult finishProgram(Running& running)
{
    RunResult result;
    result.out = drain(running.outFd, running.errFd, result.err);
    int status = 0;
    // wait4 gives the usage of this one child, where getrusage would mix in the children of
    // earlier runs.
    rusage usage = {};
    ::wait4(running.pid, &status, 0, &usage);
    result.peakKiB = usage.ru_maxrss;
    // An exit with 2 gives 2; an end by SIGKILL, signal 9, gives 137, as a shell reports it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Counts from the start to the end of the wait, including whatever the test did between
    // startProgram and finishProgram.
    result.seconds = now() - running.started;
    running = {};
    return result;
}

gw::Files readTree(const std::filesystem::path& folder)
{
    gw::Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string name = std::filesystem::relative(entry.path(), folder).generic_string();
        if (entry.is_directory()) {
            // The slash keeps an empty folder visible and apart from an empty file of the same
            // name.
            files[name + "/"] = {};
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        files[name] = gw::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

std::string text(const gw::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

const std::string BANNER = "KRO v1.1 - AGIv3 resource extractor\n";

// Checks the output, the status and the whole tree. The checks do not stop at the first failure,
// so one run shows everything that differs.
void expectCase(const CliCase& c)
{
    SCOPED_TRACE(c.name);
    TempDir dir;
    gw::writeFiles(dir.path, c.files);
    RunResult result = runKro(dir.path, c.args, c.options);
    EXPECT_EQ(result.out, BANNER + c.out);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.err, "");
    // Starting files that the case does not replace must still be there unchanged.
    gw::Files expected = c.files;
    for (const auto& [name, bytes] : c.written)
        expected[name] = bytes;
    // The folders that hold the files are part of the tree too.
    std::vector<std::string> folders;
    // A name such as "a/b/c" gives "a/" and "a/b/". They are gathered first so that expected does
    // not change while it is walked.
    for (const auto& [name, bytes] : expected)
        for (auto slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            folders.push_back(name.substr(0, slash + 1));
    // Leaves an entry alone that the case already lists.
    for (const std::string& folder : folders)
        expected.try_emplace(folder);
    gw::Files actual = readTree(dir.path);
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
        auto it = actual.find(name);
        if (it == actual.end()) {
            ADD_FAILURE() << "missing " << name;
            continue;
        }
        EXPECT_TRUE(it->second == bytes) << "bytes of " << name << " differ (" << it->second.size()
                                         << " bytes, expected " << bytes.size() << ")";
    }
    for (const auto& [name, bytes] : actual)
        if (!expected.count(name))
            ADD_FAILURE() << "unexpected " << name;
}

}  // namespace kt
