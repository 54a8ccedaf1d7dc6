// The kro-render command line: PICTURE and VIEW files to PNG.
#include "render/render_command_line.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "common/game_file.h"
#include "common/report.h"
#include "render/picture_render.h"
#include "render/png_writer.h"
#include "render/view_render.h"

namespace {

constexpr long long LARGEST_INPUT = 1048576;

bool endsWith(const std::string& text, const char* end)
{
    std::size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// What one file gave: the text that follows "Rendering NAME... ", and
// whether it was rendered.
struct Outcome {
    std::string text;
    bool done = false;
};

// The whole file, or false with the reason in outcome.
bool readInput(const std::string& name, std::vector<std::uint8_t>& bytes, Outcome& outcome)
{
    GameFile file;
    if (!openGameFile(file, name)) {
        outcome.text = "Error: cannot read " + name + "\n";
        return false;
    }
    if (file.size > LARGEST_INPUT) {
        outcome.text = "Error: " + name + " is too large\n";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(file.size));
    if (readAt(file, 0, bytes.data(), bytes.size()) != bytes.size()) {
        outcome.text = "Error: cannot read " + name + "\n";
        return false;
    }
    return true;
}

void renderPictureFile(const std::string& name, const std::vector<std::uint8_t>& bytes, bool wide, Outcome& outcome)
{
    // 54 KiB of screens per thread, drawn over for each picture.
    thread_local PictureScreens screens;
    renderPicture(bytes.data(), bytes.size(), screens);
    for (auto [screen, suffix] :
        {std::pair{&screens.visScreen, ".vis.png"}, std::pair{&screens.priScreen, ".pri.png"}}) {
        std::string output = name + suffix;
        if (!writePng(output, SCREEN_WIDTH, SCREEN_HEIGHT, screen->data(), false, wide)) {
            outcome.text = "Error: cannot write " + output + "\n";
            return;
        }
    }
    outcome = {"Done.\n", true};
}

void renderViewFile(const std::string& name, const std::vector<std::uint8_t>& bytes, bool wide, Outcome& outcome)
{
    ViewSheet sheet = renderView(bytes.data(), bytes.size());
    if (sheet.tooLarge) {
        outcome.text = "Error: view sheet too large\n";
        return;
    }
    std::string output = name + ".cels.png";
    if (!writePng(output, sheet.width, sheet.height, sheet.pixels.data(), true, wide)) {
        outcome.text = "Error: cannot write " + output + "\n";
        return;
    }
    outcome = {sheet.damaged ? "Done (damaged view data).\n" : "Done.\n", true};
}

// Renders one file and writes its images; never throws.
Outcome renderFile(const std::string& name, bool pictures, bool wide)
{
    Outcome outcome;
    try {
        std::vector<std::uint8_t> bytes;
        if (readInput(name, bytes, outcome)) {
            if (pictures)
                renderPictureFile(name, bytes, wide, outcome);
            else
                renderViewFile(name, bytes, wide, outcome);
        }
    } catch (const std::bad_alloc&) {
        // This file's sheet or image did not fit in memory; the next may.
        outcome = {"Error: out of memory\n", false};
    }
    return outcome;
}

int usage()
{
    // The usage text as it always was; -j is told of in the manual page.
    say("Usage: kro-render -p [-n] picturefile...\n");
    say("       kro-render -v [-n] viewfile...\n");
    return 2;
}

// The files of a run, rendered by jobs threads that take them in turn;
// their texts are printed in the order of the files as each is ready, so
// that what is printed is what one-by-one rendering prints.
int renderAll(const std::vector<std::string>& names, bool pictures, bool wide, unsigned jobs)
{
    int status = 0;
    if (jobs == 1 || names.size() < 2) {
        // One by one: each name is shown before its file is read.
        for (const std::string& name : names) {
            say("Rendering %s... ", name.c_str());
            Outcome outcome = renderFile(name, pictures, wide);
            say("%s", outcome.text.c_str());
            if (!outcome.done)
                status = 1;
        }
        return status;
    }

    std::vector<Outcome> outcomes(names.size());
    std::vector<bool> ready(names.size(), false);
    std::mutex lock;
    std::condition_variable readyChanged;
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> stop = false;

    auto work = [&] {
        for (std::size_t i = next++; i < names.size() && !stop; i = next++) {
            Outcome outcome = renderFile(names[i], pictures, wide);
            std::lock_guard<std::mutex> hold(lock);
            outcomes[i] = std::move(outcome);
            ready[i] = true;
            readyChanged.notify_all();
        }
    };
    std::vector<std::thread> threads;
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(names.size()));
    for (unsigned t = 0; t < jobs; t++)
        threads.emplace_back(work);
    // The threads are joined on every way out, a failed write on standard
    // output too.
    struct Join {
        std::vector<std::thread>& threads;
        std::atomic<bool>& stop;
        ~Join()
        {
            stop = true;
            for (std::thread& thread : threads)
                thread.join();
        }
    } join{threads, stop};

    for (std::size_t i = 0; i < names.size(); i++) {
        Outcome outcome;
        {
            std::unique_lock<std::mutex> hold(lock);
            readyChanged.wait(hold, [&] { return ready[i]; });
            outcome = std::move(outcomes[i]);
        }
        say("Rendering %s... %s", names[i].c_str(), outcome.text.c_str());
        if (!outcome.done)
            status = 1;
    }
    return status;
}

}  // namespace

int renderMain(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    bool pictures = std::strcmp(argv[1], "-p") == 0;
    if (!pictures && std::strcmp(argv[1], "-v") != 0)
        return usage();
    int first = 2;
    bool wide = true;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    // -n and -j N, in either order, before the files.
    while (first < argc) {
        if (std::strcmp(argv[first], "-n") == 0 && wide) {
            wide = false;
            first++;
        } else if (std::strcmp(argv[first], "-j") == 0) {
            if (first + 1 >= argc)
                return usage();
            char* end = nullptr;
            long value = std::strtol(argv[first + 1], &end, 10);
            if (*argv[first + 1] == '\0' || *end != '\0' || value < 1 || value > 1024)
                return usage();
            jobs = static_cast<unsigned>(value);
            first += 2;
        } else {
            break;
        }
    }
    if (first >= argc)
        return usage();

    std::vector<std::string> names;
    for (int i = first; i < argc; i++) {
        std::string name = argv[i];
        // The images of an earlier run, caught by the same wildcard.
        if (!endsWith(name, ".png"))
            names.push_back(name);
    }
    return renderAll(names, pictures, wide, jobs);
}
