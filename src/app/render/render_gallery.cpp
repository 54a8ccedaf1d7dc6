// kro-render -g: a game folder that kro -a filled, as one web page.
//
// Three passes over the folder's resources. The first renders each one (on
// many threads) with the converters of the other modes, or only reads it
// for its status when its renderings are newer than it. The second (also
// threaded) writes each logic's page and reads the sizes of the images and
// the length of the sounds back from the files. The third writes
// index.html and manifest.json, which depend on all of them.
#include "app/render/render_gallery.h"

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

#include "app/front/messages.h"
#include "app/render/gallery_index.h"
#include "app/render/gallery_model.h"
#include "app/render/gallery_pages.h"
#include "app/render/render_converters.h"
#include "common/dump_file.h"
#include "common/game_file.h"
#include "common/markup.h"

namespace {

using namespace gallery;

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
        outcome.error = errorLine(
            dir + " holds no LOGIC/, PICTURE/, VIEW/ or SOUND/ files: kro -a in the game's folder makes them");
    return outcome;
}
