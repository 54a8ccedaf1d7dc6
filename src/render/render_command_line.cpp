// The kro-render command line: PICTURE and VIEW files to PNG.
#include "render/render_command_line.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/game_file.h"
#include "common/report.h"
#include "render/picture_render.h"
#include "render/png_writer.h"
#include "render/view_render.h"

namespace {

constexpr long long MAX_INPUT = 1048576;

bool endsWith(const std::string& text, const char* end)
{
    std::size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// The whole file, or false with its message printed.
bool readInput(const std::string& name, std::vector<std::uint8_t>& bytes)
{
    GameFile file;
    if (!openGameFile(file, name)) {
        say("Error: cannot read %s\n", name.c_str());
        return false;
    }
    if (file.size > MAX_INPUT) {
        say("Error: %s is too large\n", name.c_str());
        return false;
    }
    bytes.resize(static_cast<std::size_t>(file.size));
    if (readAt(file, 0, bytes.data(), bytes.size()) != bytes.size()) {
        say("Error: cannot read %s\n", name.c_str());
        return false;
    }
    return true;
}

bool renderPictureFile(const std::string& name, const std::vector<std::uint8_t>& bytes, bool wide)
{
    static PictureScreens screens;
    renderPicture(bytes.data(), bytes.size(), screens);
    for (auto [screen, suffix] :
        {std::pair{&screens.visScreen, ".vis.png"}, std::pair{&screens.priScreen, ".pri.png"}}) {
        std::string output = name + suffix;
        if (!writePng(output, SCREEN_WIDTH, SCREEN_HEIGHT, screen->data(), false, wide)) {
            say("Error: cannot write %s\n", output.c_str());
            return false;
        }
    }
    say("Done.\n");
    return true;
}

bool renderViewFile(const std::string& name, const std::vector<std::uint8_t>& bytes, bool wide)
{
    ViewSheet sheet = renderView(bytes.data(), bytes.size());
    if (sheet.tooLarge) {
        say("Error: view sheet too large\n");
        return false;
    }
    std::string output = name + ".cels.png";
    if (!writePng(output, sheet.width, sheet.height, sheet.pixels.data(), true, wide)) {
        say("Error: cannot write %s\n", output.c_str());
        return false;
    }
    say(sheet.damaged ? "Done (damaged view data).\n" : "Done.\n");
    return true;
}

int usage()
{
    say("Usage: kro-render -p [-n] picturefile...\n");
    say("       kro-render -v [-n] viewfile...\n");
    return 2;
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
    if (std::strcmp(argv[2], "-n") == 0) {
        wide = false;
        first = 3;
    }
    if (first >= argc)
        return usage();

    int status = 0;
    std::vector<std::uint8_t> bytes;
    for (int i = first; i < argc; i++) {
        std::string name = argv[i];
        // The images of an earlier run, caught by the same wildcard.
        if (endsWith(name, ".png"))
            continue;
        say("Rendering %s... ", name.c_str());
        bool done = false;
        try {
            done = readInput(name, bytes) &&
                (pictures ? renderPictureFile(name, bytes, wide) : renderViewFile(name, bytes, wide));
        } catch (const std::bad_alloc&) {
            // This file's sheet or image did not fit in memory; the next may.
            std::vector<std::uint8_t>().swap(bytes);
            say("Error: out of memory\n");
        }
        if (!done)
            status = 1;
    }
    return status;
}
