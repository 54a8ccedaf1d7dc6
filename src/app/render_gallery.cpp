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

#include "app/render_converters.h"
#include "common/dump_file.h"
#include "common/game_file.h"
#include "common/markup.h"

namespace {

enum Kind { LOGIC, PICTURE, VIEW, SOUND, KINDS };

constexpr int MOST_RESOURCES = 256;   // numbers 0 to 255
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
    std::array<std::array<int, MOST_RESOURCES>, KINDS> at{};  // index in resources + 1, 0 for none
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

const Resource* find(const Gallery& gallery, Kind kind, int number)
{
    if (number < 0 || number >= MOST_RESOURCES || gallery.at[kind][number] == 0)
        return nullptr;
    return &gallery.resources[gallery.at[kind][number] - 1];
}

// A logic's page exists when its listing was written.
bool hasPage(const Gallery& gallery, int number)
{
    const Resource* logic = find(gallery, LOGIC, number);
    return logic != nullptr && logic->outcome.done;
}

// The number of a resource file's name TYPE.N: N in decimal without leading
// zeros, 0 to 255; -1 for any other name.
int resourceNumber(std::string_view fileName, std::string_view type)
{
    if (fileName.size() <= type.size() + 1 || fileName.substr(0, type.size()) != type || fileName[type.size()] != '.')
        return -1;
    const std::string_view digits = fileName.substr(type.size() + 1);
    if (digits.size() > 3 || (digits.size() > 1 && digits[0] == '0'))
        return -1;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number < MOST_RESOURCES ? number : -1;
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
        std::vector<int> numbers;
        for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
            const int number = resourceNumber(entry->path().filename().native(), type);
            struct stat facts { };
            if (number >= 0 && stat(entry->path().c_str(), &facts) == 0 && S_ISREG(facts.st_mode))
                numbers.push_back(number);
        }
        if (error) {
            failWith(outcome, "cannot read " + folder + ": " + error.message());
            return false;
        }
        std::sort(numbers.begin(), numbers.end());
        for (int number : numbers) {
            Resource resource;
            resource.kind = static_cast<Kind>(kind);
            resource.number = number;
            resource.file = std::string(type) + "/" + type + "." + std::to_string(number);
            struct stat facts { };
            if (stat(joined(gallery.dir, resource.file).c_str(), &facts) == 0) {
                resource.bytes = facts.st_size;
                resource.changed = facts.st_mtim;
            }
            gallery.resources.push_back(std::move(resource));
            gallery.at[kind][number] = static_cast<int>(gallery.resources.size());
        }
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
        std::vector<std::uint8_t> bytes;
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

// Up to limit bytes of the file; false when it cannot be read or is longer,
// with the reason.
bool readFile(const std::string& path, std::size_t limit, std::string& text, std::string& reason)
{
    GameFile file;
    errno = 0;
    if (!openGameFile(file, path)) {
        reason = std::strerror(errno != 0 ? errno : EISDIR);
        return false;
    }
    if (file.size > static_cast<long long>(limit)) {
        reason = "larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    text.resize(static_cast<std::size_t>(file.size));
    errno = 0;
    if (readAt(file, 0, reinterpret_cast<std::uint8_t*>(text.data()), text.size()) != text.size()) {
        reason = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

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
    std::string head;
    std::string reason;
    GameFile file;
    if (!openGameFile(file, path))
        return false;
    head.resize(24);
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

// The commands whose arguments name a resource: the argument's place, and
// the kind it names.
struct ResourceArgument {
    std::string_view command;
    std::size_t argument;
    Kind kind;
};

constexpr std::array<ResourceArgument, 11> RESOURCE_ARGUMENTS = {{
    {"new.room", 0, LOGIC},
    {"call", 0, LOGIC},
    {"load.logics", 0, LOGIC},
    {"load.view", 0, VIEW},
    {"discard.view", 0, VIEW},
    {"set.view", 1, VIEW},
    {"add.to.pic", 0, VIEW},
    {"show.obj", 0, VIEW},
    {"load.sound", 0, SOUND},
    {"sound", 0, SOUND},
    {"discard.sound", 0, SOUND},
}};

// The number that text is, written in decimal without leading zeros; -1
// when it is not one.
int decimal(std::string_view text)
{
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0'))
        return -1;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The number of a label's name LabelN; -1 for any other text.
int labelNumber(std::string_view text)
{
    constexpr std::string_view LABEL = "Label";
    if (text.substr(0, LABEL.size()) != LABEL || text.size() > LABEL.size() + 9)
        return -1;
    const std::string_view digits = text.substr(LABEL.size());
    if (digits.empty() || digits[0] == '0')
        return -1;
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

void appendLink(std::string& html, const std::string& href, std::string_view text)
{
    html += "<a href=\"";
    appendHtml(html, href);
    html += "\">";
    appendHtml(html, text);
    html += "</a>";
}

// Where an argument that names a resource links to from a logic's page;
// empty when the resource is not there.
std::string argumentTarget(const Gallery& gallery, Kind kind, int number)
{
    if (kind == LOGIC)
        return hasPage(gallery, number) ? "LOGIC." + std::to_string(number) + ".html" : "";
    if (find(gallery, kind, number) == nullptr)
        return "";
    return std::string("../index.html#") + KIND_INFO[kind].anchor + "-" + std::to_string(number);
}

// One line of a listing (without its line end) as HTML: a label line as the
// label's anchor, a goto's label and the arguments that name resources as
// links; all else escaped as it stands.
void appendListingLine(
    std::string& html, const Gallery& gallery, std::string_view line, const std::vector<bool>& labels)
{
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent == std::string_view::npos) {
        html.append(line);
        return;
    }
    html.append(line.substr(0, indent));
    const std::string_view rest = line.substr(indent);
    if (rest.size() > 1 && rest.back() == ':') {
        const int label = labelNumber(rest.substr(0, rest.size() - 1));
        if (label > 0) {
            html += "<span id=\"label" + std::to_string(label) + "\">";
            appendHtml(html, rest);
            html += "</span>";
            return;
        }
    }
    const std::size_t open = rest.find('(');
    const std::size_t close = rest.find(");");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        appendHtml(html, rest);
        return;
    }
    const std::string_view command = rest.substr(0, open);
    const std::string_view arguments = rest.substr(open + 1, close - open - 1);
    // The argument to link, as its place in the arguments and its target.
    std::size_t linkStart = 0;
    std::size_t linkLength = 0;
    std::string target;
    if (command == "goto") {
        const int label = labelNumber(arguments);
        if (label > 0 && static_cast<std::size_t>(label) < labels.size() && labels[label]) {
            linkLength = arguments.size();
            target = "#label" + std::to_string(label);
        }
    }
    for (const ResourceArgument& named : RESOURCE_ARGUMENTS) {
        if (named.command != command)
            continue;
        std::size_t start = 0;
        for (std::size_t k = 0; k < named.argument && start != std::string_view::npos; k++) {
            start = arguments.find(", ", start);
            if (start != std::string_view::npos)
                start += 2;
        }
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min(arguments.find(',', start), arguments.size());
        const int number = decimal(arguments.substr(start, end - start));
        if (number >= 0) {
            target = argumentTarget(gallery, named.kind, number);
            linkStart = start;
            linkLength = end - start;
        }
        break;
    }
    if (target.empty()) {
        appendHtml(html, rest);
        return;
    }
    const std::size_t at = open + 1 + linkStart;
    appendHtml(html, rest.substr(0, at));
    appendLink(html, target, rest.substr(at, linkLength));
    appendHtml(html, rest.substr(at + linkLength));
}

// The page's looks, shared by the index and the logic pages: light or dark
// as the reader's system is, pixel art unsmoothed, nothing wider than a
// narrow screen.
constexpr std::string_view STYLE =
    ":root{color-scheme:light dark;--bg:#f3f0e8;--card:#fffdf8;--ink:#22211f;--muted:#6d6a63;--line:#dcd5c6;"
    "--accent:#1f5fa6;--bad:#b3261e}\n"
    "@media (prefers-color-scheme:dark){:root{--bg:#15161a;--card:#1f2127;--ink:#e9e6df;--muted:#9b988f;"
    "--line:#34363e;--accent:#82b4ff;--bad:#ff8f84}}\n"
    "*{box-sizing:border-box}\n"
    "body{margin:0;background:var(--bg);color:var(--ink);font:15px/1.45 system-ui,sans-serif;"
    "overflow-wrap:anywhere}\n"
    "a{color:var(--accent)}\n"
    "header{padding:20px 16px 12px;border-bottom:1px solid var(--line)}\n"
    "header,main{max-width:1400px;margin:0 auto}\n"
    "h1{margin:0 0 10px;font-size:28px}\n"
    "nav ul{list-style:none;margin:0;padding:0;display:flex;flex-wrap:wrap;gap:8px}\n"
    "nav a{display:inline-block;padding:3px 12px;border:1px solid var(--line);border-radius:999px;"
    "background:var(--card);text-decoration:none}\n"
    "main{padding:4px 16px 48px}\n"
    "h2{margin:32px 0 12px;padding-bottom:4px;border-bottom:2px solid var(--line);font-size:20px}\n"
    ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(100%,340px),1fr));gap:14px}\n"
    ".grid.small{grid-template-columns:repeat(auto-fill,minmax(min(100%,230px),1fr))}\n"
    ".grid>section{min-width:0;padding:10px 12px;background:var(--card);border:1px solid var(--line);"
    "border-radius:8px}\n"
    ".grid>section:target{outline:3px solid var(--accent)}\n"
    "h3{margin:0 0 8px;font:600 14px/1.3 ui-monospace,monospace}\n"
    "img{display:block;max-width:100%;height:auto;image-rendering:crisp-edges;image-rendering:pixelated}\n"
    ".screen{width:100%}\n"
    ".cels{background:repeating-conic-gradient(#c9c9c9 0 25%,#efefef 0 50%) 0 0/16px 16px}\n"
    "audio{display:block;width:100%}\n"
    "p{margin:6px 0 0}\n"
    ".meta{color:var(--muted);font-size:13px}\n"
    ".damaged{color:var(--bad);font-weight:600}\n"
    "q{font-style:italic;display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:3;overflow:hidden}\n"
    "pre{margin:8px 0 0;padding:12px;overflow:auto;background:var(--card);border:1px solid var(--line);"
    "border-radius:8px;font:13px/1.45 ui-monospace,monospace}\n"
    ".words{max-height:70vh}\n"
    "pre span:target{background:var(--accent);color:var(--bg)}\n";

void appendHead(std::string& html, std::string_view title)
{
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    appendHtml(html, title);
    html += "</title>\n<style>\n";
    html.append(STYLE);
    html += "</style>\n</head>\n<body>\n";
}

// A logic's page: a link back to its element, then its listing.
std::string logicPage(const Gallery& gallery, int number, std::string_view listing)
{
    // The labels that stand in the listing, for the gotos to link to.
    std::vector<bool> labels;
    for (std::size_t start = 0; start < listing.size();) {
        const std::size_t end = std::min(listing.find('\n', start), listing.size());
        std::string_view line = listing.substr(start, end - start);
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        if (line.size() > 1 && line.back() == ':') {
            const int label = labelNumber(line.substr(0, line.size() - 1));
            if (label > 0) {
                if (labels.size() <= static_cast<std::size_t>(label))
                    labels.resize(static_cast<std::size_t>(label) + 1);
                labels[label] = true;
            }
        }
        start = end + 1;
    }
    const std::string title = "LOGIC." + std::to_string(number);
    std::string html;
    html.reserve(listing.size() * 5 / 4 + 4096);
    appendHead(html, title + " \xE2\x80\x94 " + gallery.name);
    html += "<main>\n<p><a href=\"../index.html#logic-" + std::to_string(number) + "\">\xE2\x86\x90 ";
    appendHtml(html, gallery.name);
    html += "</a></p>\n<h1>" + title + "</h1>\n<pre>";
    for (std::size_t start = 0; start < listing.size();) {
        const std::size_t lineEnd = listing.find('\n', start);
        const std::size_t end = std::min(lineEnd, listing.size());
        appendListingLine(html, gallery, listing.substr(start, end - start), labels);
        if (lineEnd != std::string_view::npos)
            html += '\n';
        start = end + 1;
    }
    html += "</pre>\n</main>\n</body>\n</html>\n";
    return html;
}

// The text of the listing's first message line that has one, between its
// quotes as the listing writes it.
bool firstMessage(std::string_view listing, std::string& caption)
{
    constexpr std::string_view MESSAGE = "\n#message ";
    for (std::size_t at = listing.find(MESSAGE); at != std::string_view::npos; at = listing.find(MESSAGE, at + 1)) {
        const std::size_t end = std::min(listing.find('\n', at + 1), listing.size());
        const std::string_view line = listing.substr(at + 1, end - at - 1);
        const std::size_t quote = line.find('"');
        if (quote == std::string_view::npos)
            continue;
        std::size_t close = quote + 1;
        while (close < line.size() && line[close] != '"')
            close += line[close] == '\\' ? 2 : 1;
        caption = std::string(line.substr(quote + 1, std::min(close, line.size()) - quote - 1));
        return true;
    }
    return false;
}

// The second pass for one resource: a logic's page written (or an old one
// of a logic that now fails removed), the sizes read back from the
// renderings, the files made for it listed.
Outcome finishResource(const Gallery& gallery, Resource& resource)
{
    Outcome outcome = resource.outcome;
    const std::string stem = outputStem(gallery, resource);
    try {
        if (resource.kind == LOGIC && !outcome.done) {
            unlink((stem + ".html").c_str());
        } else if (resource.kind == LOGIC) {
            std::string listing;
            std::string reason;
            if (!readFile(stem + ".txt", LARGEST_LISTING, listing, reason)) {
                failWith(outcome, "cannot read " + resource.file + ".txt: " + reason);
                unlink((stem + ".html").c_str());
            } else {
                resource.captioned = firstMessage(listing, resource.caption);
                const std::string page = logicPage(gallery, resource.number, listing);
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
        appendImage(html, stem + ".cels.png", resource.width[0], resource.height[0], name + " cels", "cels",
            resource.width[0] * scale);
        html += "\n<p class=\"meta\">" + std::to_string(resource.width[0]) + " \xC3\x97 " +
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

std::string indexPage(const Gallery& gallery, const std::string* words, bool objects)
{
    std::array<int, KINDS> counts{};
    std::array<int, KINDS> damagedCounts{};
    for (const Resource& resource : gallery.resources) {
        counts[resource.kind]++;
        damagedCounts[resource.kind] += damaged(resource) ? 1 : 0;
    }
    std::string html;
    html.reserve(1024 * gallery.resources.size() + 8192);
    appendHead(html, gallery.name);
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
        html += std::string("<h2 id=\"") + KIND_INFO[kind].part + "\">" + KIND_INFO[kind].name + "</h2>\n";
        if (counts[kind] == 0) {
            html += "<p class=\"meta\">none</p>\n";
            continue;
        }
        html += kind == LOGIC || kind == SOUND ? "<div class=\"grid small\">\n" : "<div class=\"grid\">\n";
        for (; next < gallery.resources.size() && gallery.resources[next].kind == kind; next++)
            appendResource(html, gallery.resources[next]);
        html += "</div>\n";
    }
    if (words != nullptr) {
        html += "<h2 id=\"words\">WORDS.TXT</h2>\n<pre class=\"words\">";
        appendHtml(html, *words);
        html += "</pre>\n";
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
        if (any && mkdir(folder.c_str(), 0777) != 0 && !(errno == EEXIST && nameIsFolder(folder))) {
            failWith(outcome, "cannot write " + folder + ": " + std::strerror(errno == EEXIST ? ENOTDIR : errno));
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
    if (stat(dir.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) {
        const int error = S_ISDIR(facts.st_mode) || errno == 0 ? ENOTDIR : errno;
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
                gallery, jobs, [&](const Resource& resource) { return renderResource(gallery, resource); }, outcome) ||
            !runPass(
                gallery, jobs, [&](Resource& resource) { return finishResource(gallery, resource); }, outcome))
            return outcome;

        // WORDS.TXT shown, OBJECT.NEW linked: copied into the output folder
        // when that is another one.
        std::string words;
        std::string reason;
        const bool hasWords = readFile(joined(dir, "WORDS.TXT"), LARGEST_LISTING, words, reason);
        std::string objects;
        const bool hasObjects = readFile(joined(dir, "OBJECT.NEW"), LARGEST_LISTING, objects, reason);
        if (hasObjects && !outputFolder.empty() &&
            !writeWhole(joined(gallery.out, "OBJECT.NEW"), reinterpret_cast<const std::uint8_t*>(objects.data()),
                objects.size(), outcome))
            return outcome;

        // Both written before either is named, so that a failure leaves
        // both as they were.
        const std::string page = indexPage(gallery, hasWords ? &words : nullptr, hasObjects);
        const std::string json = manifest(gallery);
        const std::string pageName = joined(gallery.out, "index.html");
        const std::string jsonName = joined(gallery.out, "manifest.json");
        DumpFile pageFile;
        DumpFile jsonFile;
        for (auto [file, name, text] :
            {std::tuple{&pageFile, &pageName, &page}, std::tuple{&jsonFile, &jsonName, &json}}) {
            if (!openDumpFile(*file, *name)) {
                failWith(outcome, "cannot write " + *name + ": " + std::strerror(file->error != 0 ? file->error : EIO));
                return outcome;
            }
            writeDump(*file, reinterpret_cast<const std::uint8_t*>(text->data()), text->size());
        }
        for (auto [file, name] : {std::pair{&pageFile, &pageName}, std::pair{&jsonFile, &jsonName}}) {
            if (!closeDumpFile(*file)) {
                failWith(outcome, "cannot write " + *name + ": " + std::strerror(file->error != 0 ? file->error : EIO));
                return outcome;
            }
        }
    } catch (const std::bad_alloc&) {
        failWith(outcome, dir + ": out of memory");
        return outcome;
    }
    const auto count = std::count_if(gallery.resources.begin(), gallery.resources.end(), damaged);
    outcome = {count == 0 ? "Done.\n" : "Done (" + std::to_string(count) + " damaged resources).\n", "", true};
    return outcome;
}
