// kro-render -g's index page and manifest, written from the gallery's
// resources once every rendering is made.
#include "app/render/gallery_index.h"

#include "app/render/gallery_pages.h"
#include "common/markup.h"
#include "common/report.h"

namespace {

using namespace gallery;

// An image of the file's width and height, shown shownWidth wide where
// that is given (and the room allows).
void appendImage(std::string& html, const std::string& src, int width, int height, const std::string& alt,
    const char* className, int shownWidth = 0)
{
    html += "<img src=\"" + src + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
        "\" alt=\"";
    appendHtml(html, alt);
    html += std::string("\" class=\"") + className + "\"";
    // The default of 0 never exceeds a real width, so such an image gets no style and keeps its
    // own size. A shownWidth equal to width adds none either.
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
    // Failed and damaged are separate tests. A damaged resource that was still rendered shows the
    // damage line and then its normal content, while a failed one ends after its reason.
    const bool failed = !resource.outcome.done;
    if (damaged(resource)) {
        html += "<p class=\"damaged\">damaged: ";
        appendHtml(html, statusOf(resource));
        html += "</p>\n";
    }
    if (failed) {
        // Works on a copy, so the stored error keeps its full text. The program's name in front
        // and one newline at the end are dropped: were programName() "kro-render", "kro-render:
        // bad size\n" would show as "bad size".
        std::string reason = resource.outcome.error;
        const std::string prefix = std::string(programName()) + ": ";
        if (reason.rfind(prefix, 0) == 0)
            reason.erase(0, prefix.size());
        if (!reason.empty() && reason.back() == '\n')
            reason.pop_back();
        html += "<p class=\"meta\">";
        appendHtml(html, reason);
        html += "</p>\n</section>\n";
        // The section is already closed above, and leaving here keeps the switch from linking
        // outputs of a rendering that was not done.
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
        // The max(1, ...) above keeps a zero size from dividing by zero, and the clamp lifts a
        // quotient of 0, from a sheet larger than the room, to 1. In a room of 320 by 200, a 100
        // by 30 sheet would get min(3, 6) = 3 and be shown 300 wide.
        appendImage(html, stem + ".cels.png", resource.width[0], resource.height[0], name + " cels", "cels",
            resource.width[0] * scale);
        html += "</div>\n<p class=\"meta\">" + std::to_string(resource.width[0]) + " \xC3\x97 " +
            std::to_string(resource.height[0]) + " \xC2\xB7 " + std::to_string(resource.bytes) + " bytes</p>\n";
        break;
    }
    case SOUND: {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f s", static_cast<double>(resource.samples) / SAMPLE_RATE);
        // Tests the sample count, not the rounded text: a very short sound may read "0.0 s" and
        // still gets a player.
        if (resource.samples == 0)
            html += "<p>silent \xC2\xB7 <a href=\"" + stem + ".wav\">WAV</a> \xC2\xB7 <a href=\"" + stem +
                ".mid\">MIDI</a></p>\n";
        else
            html += "<audio controls preload=\"metadata\" src=\"" + stem + ".wav\"></audio>\n<p class=\"meta\">" +
                seconds + " \xC2\xB7 <a href=\"" + stem + ".mid\">MIDI</a></p>\n";
        break;
    }
    // KINDS is the number of kinds, not a kind itself. The arrays in indexPage have that size, so
    // a resource carrying it would index past their end.
    case KINDS:
        break;
    }
    html += "</section>\n";
}

}  // namespace

// A null words leaves out both the WORDS.TXT link and its section; an empty text that is not null
// still gets both. The objects flag adds only a link.
std::string indexPage(const Gallery& gallery, const std::string_view* words, bool objects)
{
    // Counted in a pass of its own because the navigation, with its totals, comes before the
    // sections. A damaged resource is in both counts.
    std::array<int, KINDS> counts{};
    std::array<int, KINDS> damagedCounts{};
    for (const Resource& resource : gallery.resources) {
        counts[resource.kind]++;
        damagedCounts[resource.kind] += damaged(resource) ? 1 : 0;
    }
    std::string html;
    // A starting size to save reallocations, not a limit: 100 resources reserve 110592 bytes.
    html.reserve(1024 * gallery.resources.size() + 8192);
    appendPageHead(html, gallery.name);
    html += "<header>\n<h1>";
    appendHtml(html, gallery.name);
    html += "</h1>\n<nav>\n<ul>\n";
    // Each link targets the section id built from the same part below. Kinds without resources get
    // a section too, so their links still lead somewhere.
    for (int kind = 0; kind < KINDS; kind++)
        html += std::string("<li><a href=\"#") + KIND_INFO[kind].part + "\">" + KIND_INFO[kind].name + ": " +
            std::to_string(counts[kind]) + " (" + std::to_string(damagedCounts[kind]) + " damaged)</a></li>\n";
    if (words != nullptr)
        html += "<li><a href=\"#words\">WORDS.TXT</a></li>\n";
    if (objects)
        html += "<li><a href=\"OBJECT.NEW\" download>OBJECT.NEW</a></li>\n";
    html += "</ul>\n</nav>\n</header>\n<main>\n";
    // Runs on through all kinds without a reset, so the resources must be grouped by kind in
    // ascending order. With kinds 0, 0, 2 it stands at 2 after kind 0, kind 1 prints "none", and
    // kind 2 takes the last one. A resource out of order would stop the inner loop and be left off
    // the page with those after it, though counted above.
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
    // No quotes are written around this value here, so appendJson has to supply them as well as
    // the escaping.
    appendJson(json, gallery.name);
    json += ", \"resources\": [";
    for (std::size_t i = 0; i < gallery.resources.size(); i++) {
        const Resource& resource = gallery.resources[i];
        // The separator goes before each entry, which puts every resource on its own line and
        // leaves no comma after the last.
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
    // With no resources the brackets close on the same line, giving "[]}".
    json += gallery.resources.empty() ? "]}\n" : "\n]}\n";
    return json;
}
