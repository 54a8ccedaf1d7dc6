// kro-render -g's picture of a game folder: its resources, what was made
// for each, and where everything goes; shared by the passes that render
// the folder and the index page and manifest written from it.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "common/resource_names.h"

#include "app/front/runner.h"

// Its names stand in a namespace of their own: LOGIC and the rest are
// the game files' resource types elsewhere.
namespace gallery {

enum Kind { LOGIC, PICTURE, VIEW, SOUND, KINDS };

inline constexpr int SAMPLE_RATE = 44100;    // of the WAV files
inline constexpr int VIEW_ROOM_WIDTH = 320;  // the room a view's sheet is scaled up to fill
inline constexpr int VIEW_ROOM_HEIGHT = 240;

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

inline constexpr std::array<KindInfo, KINDS> KIND_INFO = {{
    {"LOGIC", "logic", "logics", {".html", ".txt"}},
    {"PICTURE", "picture", "pictures", {".vis.png", ".pri.png"}},
    {"VIEW", "view", "views", {".cels.png", nullptr}},
    {"SOUND", "sound", "sounds", {".wav", ".mid"}},
}};
// The kinds are the resource types, in their order and by their names.
constexpr bool kindsAreResourceTypes()
{
    for (std::size_t kind = 0; kind < KIND_INFO.size(); kind++)
        if (resourceTypeIndex(KIND_INFO[kind].name) != static_cast<int>(kind))
            return false;
    return true;
}
static_assert(kindsAreResourceTypes(), "KIND_INFO follows RESOURCE_TYPES");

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

inline std::string joined(const std::string& folder, std::string_view name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

inline std::string statusOf(const Resource& resource)
{
    std::string status = resource.outcome.text;
    if (!status.empty() && status.back() == '\n')
        status.pop_back();
    return status;
}

inline bool damaged(const Resource& resource) { return resource.outcome.text != "Done.\n"; }

}  // namespace gallery
