// kro-render -g: a game folder that kro -a filled, as one web page.
//
// Three passes over the folder's resources. The first renders each one (on
// many threads) with the converters of the other modes, or only reads it
// for its status when its renderings are newer than it. The second (also
// threaded) writes each logic's page and reads the sizes of the images and
// the length of the sounds back from the files. The third writes
// index.html and manifest.json, which depend on all of them.
#include "app/render_gallery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include "app/gallery_pages.h"
#include "app/render_converters.h"
#include "common/dump_file.h"
#include "common/game_file.h"
#include "common/markup.h"

namespace {

enum Kind { LOGIC, PICTURE, VIEW, SOUND, KINDS };

constexpr int SAMPLE_RATE = 44100;    // of the WAV files
constexpr int VIEW_ROOM_WIDTH = 320;  // the room a view's sheet is scaled up to fill
constexpr int VIEW_ROOM_HEIGHT = 240;

// A kind of resource: its folder and file names, the anchors of its
// elements (logic-7) and of its part of the page, and the files made for
// it in the manifest's order; the renderings are all of them but a logic's
// page.
struct KindInfo {
    const char* name;
    const char* anchor;
    const char* part;
    std::array<const char*, 2> outputs;
};

constexpr std::array<KindInfo, KINDS> KIND_INFO = {{
    {"LOGIC", "logic", "logics", {".html", ".txt"}},
    {"PICTURE", "picture", "pictures", {".vis.png", ".pri.png"}},
    {"VIEW", "view", "views", {".cels.png", nullptr}},
    {"SOUND", "sound", "sounds", {".wav", ".mid"}},
}};

struct Resource {
    Kind kind = LOGIC;
    int number = 0;
    std::string file;  // TYPE/TYPE.N, relative to the game folder
    long long bytes = 0;
    timespec changed{};  // the resource file's modification time
    Outcome outcome;     // its rendering's
    // Read back from the renderings: the images' sizes (visual and priority
    // screen, or the sheet), the WAV's samples.
    std::array<int, 2> width{};
    std::array<int, 2> height{};
    long long samples = 0;
    std::string caption;  // the lowest message, as the listing quotes it
    bool captioned = false;
    std::vector<std::string> outputs;  // the files made for it that exist, relative to the output folder
};

struct Gallery {
    std::string dir;   // as typed
    std::string out;   // where everything is written
    std::string name;  // the game's: the last part of the folder's absolute path
    std::vector<Resource> resources;
};

std::string joined(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::string statusOf(const Resource& resource)
{
    std::string status = resource.outcome.text;
    if (!status.empty() && status.back() == '\n')
        status.pop_back();
    return status;
}

bool damaged(const Resource& resource) { return resource.outcome.text != "Done.\n"; }

// What the logic pages link to: the logics whose listing was written, and
// every view and sound.
PageLinks pageLinks(const Gallery& gallery)
{
    PageLinks links;
    for (const Resource& resource : gallery.resources) {
        if (resource.kind == LOGIC && resource.outcome.done)
            links.logics.set(static_cast<std::size_t>(resource.number));
        if (resource.kind == VIEW)
            links.views.set(static_cast<std::size_t>(resource.number));
        if (resource.kind == SOUND)
            links.sounds.set(static_cast<std::size_t>(resource.number));
    }
    return links;
}

// Finds the resources of every type, in number order. A type folder that
// does not exist holds none; one that cannot be listed fails the folder.
bool findResources(Gallery& gallery, Outcome& outcome)
{
    for (int kind = 0; kind < KINDS; kind++) {
        const char* type = KIND_INFO[kind].name;
        const std::string folder = joined(gallery.dir, type);
        std::error_code error;
        std::filesystem::directory_iterator entry(folder, error);
        if (error == std::errc::no_such_file_or_directory)
            continue;
        const std::size_t first = gallery.resources.size();
        for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            Resource resource;
            resource.kind = static_cast<Kind>(kind);
            resource.number = resourceNumber(entry->path().filename().native(), type);
            struct stat facts { };
            if (resource.number < 0 || stat(entry->path().c_str(), &facts) != 0 || !S_ISREG(facts.st_mode))
                continue;
            resource.file = std::string(type) + "/" + type + "." + std::to_string(resource.number);
            resource.bytes = facts.st_size;
            resource.changed = facts.st_mtim;
            gallery.resources.push_back(std::move(resource));
        }
        if (error) {
            failWith(outcome, "cannot read " + folder + ": " + error.message());
            return false;
        }
        std::sort(gallery.resources.begin() + static_cast<std::ptrdiff_t>(first), gallery.resources.end(),
            [](const Resource& a, const Resource& b) { return a.number < b.number; });
    }
    return true;
}

bool later(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

std::string outputStem(const Gallery& gallery, const Resource& resource) { return joined(gallery.out, resource.file); }

// Whether every rendering of the resource exists and is newer than it.
bool renderingsNewer(const Gallery& gallery, const Resource& resource)
{
    for (const char* suffix : KIND_INFO[resource.kind].outputs) {
        if (suffix == nullptr || std::strcmp(suffix, ".html") == 0)
            continue;
        struct stat facts { };
        if (stat((outputStem(gallery, resource) + suffix).c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) ||
            !later(facts.st_mtim, resource.changed))
            return false;
    }
    return true;
}

// The first pass for one resource: its renderings made, or kept and the
// resource converted in memory for its status.
Outcome renderResource(const Gallery& gallery, const Resource& resource)
{
    Outcome outcome;
    try {
        thread_local InputBytes bytes;
        if (!readInput(joined(gallery.dir, resource.file), resource.file, bytes, outcome))
            return outcome;
        const Job job{resource.file, outputStem(gallery, resource), bytes, true, renderingsNewer(gallery, resource)};
        switch (resource.kind) {
        case LOGIC:
            listLogicFile(job, outcome);
            break;
        case PICTURE:
            renderPictureFile(job, outcome);
            break;
        case VIEW:
            renderViewFile(job, outcome);
            break;
        case SOUND: {
            // The sound's status is its WAV's, and damaged whenever its
            // MIDI is.
            Outcome midi;
            convertSoundFile(job, midi);
            if (!midi.done)
                return midi;
            renderWavFile(job, outcome);
            if (outcome.done && midi.text != "Done.\n")
                outcome.text = midi.text;
            break;
        }
        case KINDS:
            break;
        }
    } catch (const std::bad_alloc&) {
        failWith(outcome, resource.file + ": out of memory");
    }
    return outcome;
}

// The bytes as text.
std::string_view textOf(const InputBytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

unsigned be32(const std::string& bytes, std::size_t at)
{
    unsigned value = 0;
    for (std::size_t i = 0; i < 4; i++)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// A PNG file's width and height, from its IHDR chunk.
bool readPngSize(const std::string& path, int& width, int& height)
{
    std::string head(24, '\0');
    GameFile file;
    if (!openGameFile(file, path))
        return false;
    if (readAt(file, 0, reinterpret_cast<std::uint8_t*>(head.data()), head.size()) != head.size() ||
        head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || head.compare(12, 4, "IHDR") != 0)
        return false;
    width = static_cast<int>(be32(head, 16));
    height = static_cast<int>(be32(head, 20));
    return width > 0 && height > 0;
}

// A WAV file's samples, from the size of its data chunk: the 44-byte
// header that the WAV writer makes, 16-bit mono.
bool readWavSamples(const std::string& path, long long& samples)
{
    std::string head(44, '\0');
    GameFile file;
    if (!openGameFile(file, path) ||
        readAt(file, 0, reinterpret_cast<std::uint8_t*>(head.data()), head.size()) != head.size() ||
        head.compare(0, 4, "RIFF") != 0 || head.compare(36, 4, "data") != 0)
        return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<std::uint8_t>(head[i])); };
    samples = (byte(40) | byte(41) << 8 | byte(42) << 16 | static_cast<long long>(byte(43)) << 24) / 2;
    return true;
}

// The second pass for one resource: a logic's page written (or an old one
// of a logic that now fails removed), the sizes read back from the
// renderings, the files made for it listed.
Outcome finishResource(const Gallery& gallery, const PageLinks& links, Resource& resource)
{
    Outcome outcome = resource.outcome;
    const std::string stem = outputStem(gallery, resource);
    try {
        if (resource.kind == LOGIC && !outcome.done) {
            unlink((stem + ".html").c_str());
        } else if (resource.kind == LOGIC) {
            InputBytes bytes;
            std::string why;
            if (readWhole(stem + ".txt", LARGEST_LISTING, bytes, why) != ReadResult::WHOLE) {
                failWith(outcome, "cannot read " + resource.file + ".txt: " + why);
                unlink((stem + ".html").c_str());
            } else {
                const std::string_view listing = textOf(bytes);
                resource.captioned = firstMessage(listing, resource.caption);
                const std::string page = logicPage(listing, resource.number, gallery.name, links);
                if (!writeWhole(
                        stem + ".html", reinterpret_cast<const std::uint8_t*>(page.data()), page.size(), outcome))
                    return outcome;
            }
        } else if (outcome.done) {
            bool read = true;
            if (resource.kind == SOUND) {
                read = readWavSamples(stem + ".wav", resource.samples);
            } else {
                for (std::size_t i = 0; i < 2 && read; i++)
                    if (const char* suffix = KIND_INFO[resource.kind].outputs[i])
                        read = readPngSize(stem + suffix, resource.width[i], resource.height[i]);
            }
            if (!read)
                failWith(outcome, "cannot read the renderings of " + resource.file);
        }
    } catch (const std::bad_alloc&) {
        failWith(outcome, resource.file + ": out of memory");
    }
    for (const char* suffix : KIND_INFO[resource.kind].outputs) {
        struct stat facts { };
        if (suffix != nullptr && stat((stem + suffix).c_str(), &facts) == 0 && S_ISREG(facts.st_mode))
            resource.outputs.push_back(resource.file + suffix);
    }
    return outcome;
}

// Runs pass over every resource on up to jobs threads and keeps each
// outcome as the resource's; false, with the first error, when an output
// could not be written.
template <typename Pass> bool runPass(Gallery& gallery, unsigned jobs, Pass pass, Outcome& failure)
{
    std::vector<Outcome> outcomes;
    outcomes.reserve(gallery.resources.size());
    runInOrder(
        gallery.resources.size(), jobs, [&](std::size_t i) { return pass(gallery.resources[i]); }, [](std::size_t) {},
        [&](const Outcome& outcome) { outcomes.push_back(outcome); });
    for (std::size_t i = 0; i < outcomes.size(); i++) {
        if (outcomes[i].writeFailed) {
            failure = outcomes[i];
            return false;
        }
        gallery.resources[i].outcome = outcomes[i];
    }
    return true;
}

// An image of the file's width and height, shown shownWidth wide where
// that is given (and the room allows).
void appendImage(std::string& html, const std::string& src, int width, int height, const std::string& alt,
    const char* className, int shownWidth = 0)
{
    html += "<img src=\"" + src + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
        "\" alt=\"";
    appendHtml(html, alt);
    html += std::string("\" class=\"") + className + "\"";
    if (shownWidth > width)
        html += " style=\"width:" + std::to_string(shownWidth) + "px\"";
    html += " loading=\"lazy\">";
}

// One resource's element on the page.
void appendResource(std::string& html, const Resource& resource)
{
    const KindInfo& info = KIND_INFO[resource.kind];
    const std::string name = std::string(info.name) + "." + std::to_string(resource.number);
    const std::string number = std::to_string(resource.number);
    html += std::string("<section id=\"") + info.anchor + "-" + number + "\">\n<h3>" + name + "</h3>\n";
    const bool failed = !resource.outcome.done;
    if (damaged(resource)) {
        html += "<p class=\"damaged\">damaged: ";
        appendHtml(html, statusOf(resource));
        html += "</p>\n";
    }
    if (failed) {
        std::string reason = resource.outcome.error;
        if (reason.rfind("kro-render: ", 0) == 0)
            reason.erase(0, 12);
        if (!reason.empty() && reason.back() == '\n')
            reason.pop_back();
        html += "<p class=\"meta\">";
        appendHtml(html, reason);
        html += "</p>\n</section>\n";
        return;
    }
    const std::string stem = resource.file;
    switch (resource.kind) {
    case LOGIC:
        if (resource.captioned) {
            html += "<p><q>";
            appendHtml(html, resource.caption);
            html += "</q></p>\n";
        }
        html += "<p class=\"meta\"><a href=\"" + stem + ".html\">listing</a> \xC2\xB7 " +
            std::to_string(resource.bytes) + " bytes</p>\n";
        break;
    case PICTURE:
        html += "<a href=\"" + stem + ".pri.png\">";
        appendImage(html, stem + ".vis.png", resource.width[0], resource.height[0], name + " visual screen", "screen");
        html += "</a>\n<p class=\"meta\"><a href=\"" + stem + ".pri.png\">priority screen</a> \xC2\xB7 " +
            std::to_string(resource.bytes) + " bytes</p>\n";
        break;
    case VIEW: {
        // Cels are small: shown at a whole multiple of their size, up to four
        // times, within about the room of a picture.
        const int scale = std::clamp(std::min(VIEW_ROOM_WIDTH / std::max(1, resource.width[0]),
                                         VIEW_ROOM_HEIGHT / std::max(1, resource.height[0])),
            1, 4);
        // A sheet wider or taller than its card scrolls in its own box at its
        // own size, rather than shrinking to a strip.
        html += "<div class=\"sheet\">";
        appendImage(html, stem + ".cels.png", resource.width[0], resource.height[0], name + " cels", "cels",
            resource.width[0] * scale);
        html += "</div>\n<p class=\"meta\">" + std::to_string(resource.width[0]) + " \xC3\x97 " +
            std::to_string(resource.height[0]) + " \xC2\xB7 " + std::to_string(resource.bytes) + " bytes</p>\n";
        break;
    }
    case SOUND: {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f s", static_cast<double>(resource.samples) / SAMPLE_RATE);
        if (resource.samples == 0)
            html += "<p>silent \xC2\xB7 <a href=\"" + stem + ".wav\">WAV</a> \xC2\xB7 <a href=\"" + stem +
                ".mid\">MIDI</a></p>\n";
        else
            html += "<audio controls preload=\"metadata\" src=\"" + stem + ".wav\"></audio>\n<p class=\"meta\">" +
                seconds + " \xC2\xB7 <a href=\"" + stem + ".mid\">MIDI</a></p>\n";
        break;
    }
    case KINDS:
        break;
    }
    html += "</section>\n";
}

std::string indexPage(const Gallery& gallery, const std::string_view* words, bool objects)
{
    std::array<int, KINDS> counts{};
    std::array<int, KINDS> damagedCounts{};
    for (const Resource& resource : gallery.resources) {
        counts[resource.kind]++;
        damagedCounts[resource.kind] += damaged(resource) ? 1 : 0;
    }
    std::string html;
    html.reserve(1024 * gallery.resources.size() + 8192);
    appendPageHead(html, gallery.name);
    html += "<header>\n<h1>";
    appendHtml(html, gallery.name);
    html += "</h1>\n<nav>\n<ul>\n";
    for (int kind = 0; kind < KINDS; kind++)
        html += std::string("<li><a href=\"#") + KIND_INFO[kind].part + "\">" + KIND_INFO[kind].name + ": " +
            std::to_string(counts[kind]) + " (" + std::to_string(damagedCounts[kind]) + " damaged)</a></li>\n";
    if (words != nullptr)
        html += "<li><a href=\"#words\">WORDS.TXT</a></li>\n";
    if (objects)
        html += "<li><a href=\"OBJECT.NEW\" download>OBJECT.NEW</a></li>\n";
    html += "</ul>\n</nav>\n</header>\n<main>\n";
    std::size_t next = 0;
    for (int kind = 0; kind < KINDS; kind++) {
        html += std::string("<section id=\"") + KIND_INFO[kind].part + "\">\n<h2>" + KIND_INFO[kind].name + "</h2>\n";
        if (counts[kind] == 0) {
            html += "<p class=\"meta\">none</p>\n</section>\n";
            continue;
        }
        html += kind == LOGIC || kind == SOUND ? "<div class=\"grid small\">\n" : "<div class=\"grid\">\n";
        for (; next < gallery.resources.size() && gallery.resources[next].kind == kind; next++)
            appendResource(html, gallery.resources[next]);
        html += "</div>\n</section>\n";
    }
    if (words != nullptr) {
        html += "<section id=\"words\">\n<h2>WORDS.TXT</h2>\n<pre class=\"words\">";
        appendHtml(html, *words);
        html += "</pre>\n</section>\n";
    }
    html += "</main>\n</body>\n</html>\n";
    return html;
}

std::string manifest(const Gallery& gallery)
{
    std::string json = "{\"game\": ";
    appendJson(json, gallery.name);
    json += ", \"resources\": [";
    for (std::size_t i = 0; i < gallery.resources.size(); i++) {
        const Resource& resource = gallery.resources[i];
        json += i == 0 ? "\n" : ",\n";
        json += std::string("{\"type\": \"") + KIND_INFO[resource.kind].name +
            "\", \"number\": " + std::to_string(resource.number) + ", \"file\": ";
        appendJson(json, resource.file);
        json += ", \"bytes\": " + std::to_string(resource.bytes) + ", \"status\": ";
        appendJson(json, statusOf(resource));
        json += std::string(", \"damaged\": ") + (damaged(resource) ? "true" : "false") + ", \"outputs\": [";
        for (std::size_t k = 0; k < resource.outputs.size(); k++) {
            json += k == 0 ? "" : ", ";
            appendJson(json, resource.outputs[k]);
        }
        json += "]}";
    }
    json += gallery.resources.empty() ? "]}\n" : "\n]}\n";
    return json;
}

// The game's name: the last part of the folder's absolute path.
std::string gameName(const std::string& dir)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(dir, error).lexically_normal();
    std::string text = path.native();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    const std::string name = std::filesystem::path(text).filename().native();
    return name.empty() ? text : name;
}

// Makes the type folders that the output folder lacks.
bool makeFolders(const Gallery& gallery, Outcome& outcome)
{
    for (int kind = 0; kind < KINDS; kind++) {
        const bool any = std::any_of(gallery.resources.begin(), gallery.resources.end(),
            [&](const Resource& resource) { return resource.kind == kind; });
        const std::string folder = joined(gallery.out, KIND_INFO[kind].name);
        if (any && mkdir(folder.c_str(), 0777) != 0) {
            const int error = errno;
            if (error == EEXIST && nameIsFolder(folder))
                continue;
            failWith(outcome, "cannot write " + folder + ": " + std::strerror(error == EEXIST ? ENOTDIR : error));
            return false;
        }
    }
    return true;
}

}  // namespace

Outcome renderGallery(const std::string& dir, const std::string& outputFolder, unsigned jobs)
{
    Outcome outcome;
    struct stat facts { };
    const bool found = stat(dir.c_str(), &facts) == 0;
    if (!found || !S_ISDIR(facts.st_mode)) {
        // The reason is the failed stat's, or that what is there is no
        // folder: never one that an earlier call left in errno.
        const int error = found || errno == 0 ? ENOTDIR : errno;
        failWith(outcome, "cannot read " + dir + ": " + std::strerror(error));
        return outcome;
    }
    Gallery gallery;
    gallery.dir = dir;
    gallery.out = outputFolder.empty() ? dir : outputFolder;
    gallery.name = gameName(dir);
    try {
        if (!findResources(gallery, outcome) || !makeFolders(gallery, outcome))
            return outcome;
        if (!runPass(
                gallery, jobs, [&](const Resource& resource) { return renderResource(gallery, resource); }, outcome))
            return outcome;
        const PageLinks links = pageLinks(gallery);
        if (!runPass(
                gallery, jobs, [&](Resource& resource) { return finishResource(gallery, links, resource); }, outcome))
            return outcome;

        // WORDS.TXT shown, OBJECT.NEW linked: copied into the output folder
        // when that is another one.
        InputBytes words;
        InputBytes objects;
        std::string why;
        const bool hasWords = readWhole(joined(dir, "WORDS.TXT"), LARGEST_LISTING, words, why) == ReadResult::WHOLE;
        const bool hasObjects =
            readWhole(joined(dir, "OBJECT.NEW"), LARGEST_LISTING, objects, why) == ReadResult::WHOLE;
        if (hasObjects && !outputFolder.empty() &&
            !writeWhole(joined(gallery.out, "OBJECT.NEW"), objects.data(), objects.size(), outcome))
            return outcome;

        // Both written before either is named, so that a failure leaves
        // both as they were.
        const std::string_view wordsText = textOf(words);
        const std::string page = indexPage(gallery, hasWords ? &wordsText : nullptr, hasObjects);
        const std::string json = manifest(gallery);
        const std::string pageName = joined(gallery.out, "index.html");
        const std::string jsonName = joined(gallery.out, "manifest.json");
        DumpFile pageFile;
        DumpFile jsonFile;
        for (auto [file, name, text] :
            {std::tuple{&pageFile, &pageName, &page}, std::tuple{&jsonFile, &jsonName, &json}}) {
            if (!openOutput(*file, *name, outcome))
                return outcome;
            writeDump(*file, reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
        }
        for (auto [file, name] : {std::pair{&pageFile, &pageName}, std::pair{&jsonFile, &jsonName}})
            if (!closeOutput(*file, *name, outcome))
                return outcome;
    } catch (const std::bad_alloc&) {
        failWith(outcome, dir + ": out of memory");
        return outcome;
    }
    const auto count = std::count_if(gallery.resources.begin(), gallery.resources.end(), damaged);
    outcome = {count == 0 ? "Done.\n" : "Done (" + std::to_string(count) + " damaged resources).\n", "", true};
    if (gallery.resources.empty())
        outcome.error = "kro-render: " + dir +
            " holds no LOGIC/, PICTURE/, VIEW/ or SOUND/ files: kro -a in the game's folder makes them\n";
    return outcome;
}
