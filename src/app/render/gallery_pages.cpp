// The pages of a game's gallery: the looks they share, and a logic's
// listing as a page of its own.
#include "app/render/gallery_pages.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "common/markup.h"

namespace {

// The commands whose arguments name a resource: the argument's place, and
// the kind it names.
enum Named { LOGIC_PAGE, VIEW, SOUND };

// The command is compared whole with the text before the opening parenthesis, and the argument
// counts from 0. The row for set.view has 1, so in set.view(o3, 12) the 12 is the view's number
// and o3 is passed over.
struct ResourceArgument {
    std::string_view command;
    std::size_t argument;
    Named kind;
};

// appendListingLine stops at the first row whose command matches, so one command links at most one
// argument; a second row for the same command would have no effect. The array's size is written
// out and has to grow with the rows.
constexpr std::array<ResourceArgument, 11> RESOURCE_ARGUMENTS = {{
    {"new.room", 0, LOGIC_PAGE},
    {"call", 0, LOGIC_PAGE},
    {"load.logics", 0, LOGIC_PAGE},
    {"load.view", 0, VIEW},
    {"discard.view", 0, VIEW},
    {"set.view", 1, VIEW},
    {"add.to.pic", 0, VIEW},
    {"show.obj", 0, VIEW},
    {"load.sound", 0, SOUND},
    {"sound", 0, SOUND},
    {"discard.sound", 0, SOUND},
}};

// The number of a label's name LabelN; -1 for any other text.
int labelNumber(std::string_view text)
{
    // substr(0, 5) of a shorter text just gives that text, so the comparison needs no length
    // check, and the later substr starts inside the text or at its end.
    constexpr std::string_view LABEL = "Label";
    if (text.substr(0, LABEL.size()) != LABEL)
        return -1;
    const int number = decimalNumber(text.substr(LABEL.size()), 9);
    // Label0 is turned down with everything that is no number, so callers can take any result
    // above 0 as a label.
    return number > 0 ? number : -1;
}

// The number of a label line, LabelN: without its indentation; -1 for any
// other line.
int labelOfLine(std::string_view rest)
{
    // The size is tested first because back() may not be called on an empty view. "Label12:" goes
    // on to labelNumber as "Label12" and gives 12.
    if (rest.size() < 2 || rest.back() != ':')
        return -1;
    return labelNumber(rest.substr(0, rest.size() - 1));
}

// The target and the text both go through appendHtml; only the tags themselves are added raw.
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
std::string argumentTarget(const PageLinks& links, Named kind, int number)
{
    // The bitsets' operator[] does not check its index, so the range is tested before any of them
    // is looked at.
    if (number < 0 || number >= MOST_RESOURCES)
        return "";
    const std::string n = std::to_string(number);
    switch (kind) {
    case LOGIC_PAGE:
        // Logic pages stand side by side in one folder, so their links are plain file names; views
        // and sounds have no page and lead one folder up to their element in the index. call(5)
        // gives LOGIC.5.html when logics has 5 set, and no link when not.
        return links.logics[number] ? "LOGIC." + n + ".html" : "";
    case VIEW:
        return links.views[number] ? "../index.html#view-" + n : "";
    case SOUND:
        return links.sounds[number] ? "../index.html#sound-" + n : "";
    }
    return "";
}

// One line of a listing (without its line end) as HTML: a label line as the
// label's anchor, a goto's label and the arguments that name resources as
// links; all else escaped as it stands.
void appendListingLine(
    std::string& html, const PageLinks& links, std::string_view line, const std::vector<bool>& labels)
{
    const std::size_t indent = line.find_first_not_of(' ');
    // An empty line or one of spaces alone has nothing to escape and is copied as it is. The test
    // also keeps npos out of the substr calls below.
    if (indent == std::string_view::npos) {
        html.append(line);
        return;
    }
    html.append(line.substr(0, indent));
    const std::string_view rest = line.substr(indent);
    // The id written here, such as label12, is the one a goto's #label12 leads to, so the two
    // spellings must change together. The colon stays inside the span.
    if (const int label = labelOfLine(rest); label > 0) {
        html += "<span id=\"label" + std::to_string(label) + "\">";
        appendHtml(html, rest);
        html += "</span>";
        return;
    }
    // For "call(12);" open is 4 and close is 7, so the command is "call" and the arguments are
    // "12". A line without both marks in this order is written without links.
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
        // A goto to a label that the listing does not have stays plain text, since its link would
        // lead nowhere. The size is compared first because labels reaches only to the highest
        // label found.
        if (label > 0 && static_cast<std::size_t>(label) < labels.size() && labels[label]) {
            linkLength = arguments.size();
            target = "#label" + std::to_string(label);
        }
    }
    for (const ResourceArgument& named : RESOURCE_ARGUMENTS) {
        if (named.command != command)
            continue;
        std::size_t start = 0;
        // Each round moves start past one ", ". With the arguments "o3, 12" and place 1, the comma
        // is at 2 and start becomes 4. When there are too few arguments start ends as npos, and
        // the line gets no link.
        for (std::size_t k = 0; k < named.argument && start != std::string_view::npos; k++) {
            start = arguments.find(", ", start);
            if (start != std::string_view::npos)
                start += 2;
        }
        if (start == std::string_view::npos)
            break;
        // The last argument has no comma after it; min turns npos into the end of the arguments.
        // In "o3, 12" that gives end 6 and a link of 2 characters.
        const std::size_t end = std::min(arguments.find(',', start), arguments.size());
        const int number = decimalNumber(arguments.substr(start, end - start), 3);
        // An argument that does not read as a number leaves the target empty, which is how the
        // code below knows that there is nothing to link.
        if (number >= 0) {
            target = argumentTarget(links, named.kind, number);
            linkStart = start;
            linkLength = end - start;
        }
        break;
    }
    if (target.empty()) {
        appendHtml(html, rest);
        return;
    }
    // linkStart counts from the first argument, at from the start of rest: for "set.view(o3, 12);"
    // it is 8 + 1 + 4 = 13. The three slices that follow join up to the whole of rest, so a link
    // never changes the text shown.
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
    ".sheet{overflow:auto;max-height:480px}\n"
    ".sheet img{max-width:none}\n"
    "audio{display:block;width:100%}\n"
    "p{margin:6px 0 0}\n"
    ".meta{color:var(--muted);font-size:13px}\n"
    ".damaged{color:var(--bad);font-weight:600}\n"
    "q{font-style:italic;display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:3;overflow:hidden}\n"
    "pre{margin:8px 0 0;padding:12px;overflow:auto;background:var(--card);border:1px solid var(--line);"
    "border-radius:8px;font:13px/1.45 ui-monospace,monospace}\n"
    ".words{max-height:70vh}\n"
    "pre span:target{background:var(--accent);color:var(--bg)}\n";

}  // namespace

// The body is left open: whoever calls this adds the content and then closes body and html, as
// logicPage does. The title is escaped, while the style goes in as it is.
void appendPageHead(std::string& html, std::string_view title)
{
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    appendHtml(html, title);
    html += "</title>\n<style>\n";
    html.append(STYLE);
    html += "</style>\n</head>\n<body>\n";
}

// Goes over the listing twice. A goto may stand before its label, so all labels are gathered
// first, and only then is each line written with its links.
std::string logicPage(std::string_view listing, int number, std::string_view gameName, const PageLinks& links)
{
    // The labels that stand in the listing, for the gotos to link to.
    std::vector<bool> labels;
    for (std::size_t start = 0; start < listing.size();) {
        // Without a line end, find gives npos and min makes it the listing's size; start then
        // becomes size + 1 and the loop ends. The second loop relies on the same step.
        const std::size_t end = std::min(listing.find('\n', start), listing.size());
        std::string_view line = listing.substr(start, end - start);
        // For a line of spaces alone the prefix is npos, which min cuts to the line's length; the
        // line becomes empty and labelOfLine refuses it.
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        if (const int label = labelOfLine(line); label > 0) {
            // labels is indexed by the label's own number: Label12 makes it 13 long, with the
            // entries between left false.
            if (labels.size() <= static_cast<std::size_t>(label))
                labels.resize(static_cast<std::size_t>(label) + 1);
            labels[label] = true;
        }
        start = end + 1;
    }
    const std::string title = "LOGIC." + std::to_string(number);
    std::string html;
    // Room for the escapes, the tags and the style, so that the string seldom has to be moved as
    // it grows. It is no limit; a longer page still fits.
    html.reserve(listing.size() * 5 / 4 + 4096);
    appendPageHead(html, title + " \xE2\x80\x94 " + std::string(gameName));
    html += "<main>\n<h1><a href=\"../index.html#logic-" + std::to_string(number) + "\">\xE2\x86\x90 ";
    appendHtml(html, gameName);
    html += "</a> \xC2\xB7 " + title + "</h1>\n<pre>";
    for (std::size_t start = 0; start < listing.size();) {
        const std::size_t lineEnd = listing.find('\n', start);
        const std::size_t end = std::min(lineEnd, listing.size());
        appendListingLine(html, links, listing.substr(start, end - start), labels);
        // A line end is written only where the listing has one, so an unfinished last line gets
        // none added.
        if (lineEnd != std::string_view::npos)
            html += '\n';
        start = end + 1;
    }
    html += "</pre>\n</main>\n</body>\n</html>\n";
    return html;
}

// The caption is set only when true is returned; otherwise it keeps what the caller had in it.
bool firstMessage(std::string_view listing, std::string& caption)
{
    // The line end in front makes a match start a line, so the same word inside a line is not
    // taken. It is also why the line's text begins at at + 1.
    constexpr std::string_view MESSAGE = "\n#message ";
    for (std::size_t at = listing.find(MESSAGE); at != std::string_view::npos; at = listing.find(MESSAGE, at + 1)) {
        const std::size_t end = std::min(listing.find('\n', at + 1), listing.size());
        const std::string_view line = listing.substr(at + 1, end - at - 1);
        const std::size_t quote = line.find('"');
        if (quote == std::string_view::npos)
            continue;
        // A backslash steps over the character after it, so \" does not close the text. For
        // #message 1 "a\"b" the quotes are at 11 and 16, and the caption is the four characters
        // a\"b, its backslash kept. A backslash at the line's end can carry close past it, hence
        // the min below.
        std::size_t close = quote + 1;
        while (close < line.size() && line[close] != '"')
            close += line[close] == '\\' ? 2 : 1;
        caption = std::string(line.substr(quote + 1, std::min(close, line.size()) - quote - 1));
        return true;
    }
    return false;
}
