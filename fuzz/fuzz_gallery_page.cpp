// Fuzz target: a logic's page in the gallery. The first byte chooses the
// listing: the listing of the rest as a LOGIC file, or the rest itself as a
// listing a person edited (7-bit text). The page's <pre> reads back as the
// listing exactly, its only tags are links and label anchors, and every
// link goes where the page's links allow: a logic that has a page, a view
// or a sound that is there, a label that stands in the listing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <span>
#include <string>

#include "app/render/gallery_pages.h"
#include "logic/logic_listing.h"

namespace {

const std::string HREF = "<a href=\"";

// Whether a link of the page may go to target.
bool allowed(const std::string& target, const PageLinks& links, const std::set<std::string>& labels)
{
    const auto number = [&](std::size_t from, std::size_t to) {
        return decimalNumber(std::string_view(target).substr(from, target.size() - from - to), 3);
    };
    if (target.rfind("LOGIC.", 0) == 0 && target.size() > 11 && target.compare(target.size() - 5, 5, ".html") == 0) {
        const int n = number(6, 5);
        return n >= 0 && n < MOST_RESOURCES && links.logics[n];
    }
    if (target.rfind("../index.html#view-", 0) == 0) {
        const int n = number(19, 0);
        return n >= 0 && n < MOST_RESOURCES && links.views[n];
    }
    if (target.rfind("../index.html#sound-", 0) == 0) {
        const int n = number(20, 0);
        return n >= 0 && n < MOST_RESOURCES && links.sounds[n];
    }
    return target.rfind("#label", 0) == 0 && labels.count(target.substr(1)) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    std::string listing;
    if (data[0] % 2 == 0) {
        listing = listLogic(std::span(data + 1, size - 1), "LOGIC.1", "Lorn Pethic").text;
    } else {
        for (std::size_t i = 1; i < size; i++)
            listing += static_cast<char>(data[i] & 0x7F);
    }
    PageLinks links;
    for (std::size_t n = 0; n < MOST_RESOURCES; n++) {
        links.logics[n] = n % 2 == 0;
        links.views[n] = n % 3 == 0;
        links.sounds[n] = n % 5 != 0;
    }
    const std::string page = logicPage(listing, 1, "game", links);
    const std::size_t start = page.find("<pre>");
    const std::size_t end = page.rfind("</pre>");
    if (start == std::string::npos || end == std::string::npos || page.find("<pre>", start + 1) != std::string::npos ||
        page.find("</pre>") != end)
        std::abort();

    // The <pre> read back: its tags taken out and checked, its references read.
    std::string text;
    std::set<std::string> labels;
    std::set<std::string> targets;
    for (std::size_t at = start + 5; at < end; at++) {
        const char c = page[at];
        if (c == '<') {
            const std::size_t close = page.find('>', at);
            const std::string tag = page.substr(at, close + 1 - at);
            if (tag.rfind("<span id=\"label", 0) == 0)
                labels.insert(tag.substr(10, tag.size() - 12));
            else if (tag.rfind(HREF, 0) == 0)
                targets.insert(tag.substr(HREF.size(), tag.size() - HREF.size() - 2));
            else if (tag != "</a>" && tag != "</span>")
                std::abort();
            at = close;
        } else if (c == '&') {
            const std::size_t semicolon = page.find(';', at);
            const std::string name = page.substr(at, semicolon + 1 - at);
            if (name == "&amp;")
                text += '&';
            else if (name == "&lt;")
                text += '<';
            else if (name == "&gt;")
                text += '>';
            else if (name == "&quot;")
                text += '"';
            else if (name == "&#39;")
                text += '\'';
            else
                std::abort();
            at = semicolon;
        } else {
            text += c;
        }
    }
    if (text != listing)
        std::abort();
    for (const std::string& target : targets)
        if (!allowed(target, links, labels))
            std::abort();
    return 0;
}
