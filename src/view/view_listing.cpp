#include "view/view_listing.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/bytes.h"
#include "common/report.h"
#include "listing/listing_text.h"
#include "view/view_assembler.h"
#include "view/view_format.h"
#include "view/view_write.h"

using namespace view;

namespace {

constexpr char COLOUR_CHARACTERS[] = "0123456789ABCDEF";

// A part of the file at its place, for the order of the listing.
struct Placed {
    std::size_t at = 0;
    std::size_t end = 0;
    ViewPart part;
};

// The rows of a cel whose data starts at from, as the lines of its grid; or
// none when they are not a grid (a run of no pixels, pixels past the width,
// the file ends first). end is where the rows end, or the file's end.
std::optional<std::vector<std::string>> gridOf(
    std::span<const std::uint8_t> view, std::size_t from, int width, int height, int clear, std::size_t& end)
{
    std::vector<std::string> grid;
    std::size_t at = from;
    bool ok = true;
    for (int y = 0; y < height; y++) {
        std::string row;
        int stored = 0;     // pixels the row's runs give
        int lastCount = 0;  // the previous run's, for a break within one colour
        int lastColour = -1;
        int lastOpaque = 0;  // pixels up to the last one not transparent
        for (;;) {
            if (at >= view.size()) {
                end = view.size();
                return std::nullopt;
            }
            const std::uint8_t b = view[at++];
            if (b == ROW_END)
                break;
            const int colour = b >> 4;
            const int count = b & 0x0F;
            if (count == 0 || stored + count > width)
                ok = false;
            if (!ok)
                continue;
            // The usual coding breaks a run of one colour only after 15.
            if (colour == lastColour && lastCount != LONGEST_RUN)
                row += '\'';
            row.append(static_cast<std::size_t>(count), colour == clear ? '.' : COLOUR_CHARACTERS[colour]);
            stored += count;
            lastOpaque = colour == clear ? lastOpaque : stored;
            lastCount = count;
            lastColour = colour;
        }
        if (!ok)
            continue;
        if (stored > lastOpaque)
            row += '|';
        row.append(static_cast<std::size_t>(width - stored), '.');
        grid.push_back(std::move(row));
    }
    end = at;
    if (!ok)
        return std::nullopt;
    return grid;
}

std::string plural(std::size_t n, const char* one) { return groupedNumber(n) + " " + one + (n == 1 ? "" : "s"); }

// The listing of the bytes alone.
ViewListing asBytes(std::span<const std::uint8_t> view, std::string_view fileName)
{
    ViewListing listing;
    std::string body;
    const std::size_t lines = listing::appendBytesLines(body, view);
    listing.text = listing::headLine(fileName,
                       plural(view.size(), "byte") + " as they stand, " + plural(lines, "line") + " of bytes") +
        body;
    listing.damaged = true;
    return listing;
}

// The file's parts in its order, with what lies between them as bytes; none
// when the file is not laid out so.
std::optional<std::vector<Placed>> partsIn(std::span<const std::uint8_t> view)
{
    const std::size_t size = view.size();
    if (size < HEADER_SIZE)
        return std::nullopt;
    const std::size_t loops = view[LOOP_COUNT_AT];
    const std::size_t tableEnd = LOOP_TABLE_AT + 2 * loops;
    if (tableEnd > size)
        return std::nullopt;
    std::vector<Placed> placed;
    Placed header{0, tableEnd, {}};
    header.part.kind = ViewPart::HEADER;
    header.part.first = view[0];
    header.part.second = view[1];
    placed.push_back(header);
    const std::size_t description = le16(view, DESCRIPTION_AT);
    if (description != 0) {
        const auto nul = std::find(view.begin() + static_cast<long>(std::min(description, size)), view.end(), 0);
        if (description < tableEnd || nul == view.end())
            return std::nullopt;
        Placed text{description, static_cast<std::size_t>(nul - view.begin()) + 1, {}};
        text.part.kind = ViewPart::DESCRIPTION;
        text.part.text.assign(view.begin() + static_cast<long>(description), nul);
        placed.push_back(std::move(text));
    }
    std::vector<std::size_t> cels;  // every cel's place, to find one shared
    for (std::size_t n = 0; n < loops; n++) {
        const std::size_t at = le16(view, LOOP_TABLE_AT + 2 * n);
        Placed loop{at, at, {}};
        loop.part.kind = ViewPart::LOOP;
        loop.part.number = static_cast<int>(n);
        for (std::size_t earlier = 0; earlier < n; earlier++)
            if (le16(view, LOOP_TABLE_AT + 2 * earlier) == at) {
                loop.part.sameAs = static_cast<int>(earlier);
                break;
            }
        if (loop.part.sameAs >= 0) {
            placed.push_back(loop);
            continue;
        }
        if (at < tableEnd || at >= size)
            return std::nullopt;
        const std::size_t count = view[at];
        loop.end = at + 1 + 2 * count;
        if (loop.end > size)
            return std::nullopt;
        placed.push_back(loop);
        for (std::size_t c = 0; c < count; c++) {
            const std::size_t cel = at + le16(view, at + 1 + 2 * c);
            if (cel + CEL_HEADER_SIZE > size || std::find(cels.begin(), cels.end(), cel) != cels.end())
                return std::nullopt;
            cels.push_back(cel);
            Placed part{cel, 0, {}};
            part.part.kind = ViewPart::CEL;
            part.part.number = static_cast<int>(n);
            std::size_t end = 0;
            gridOf(view, cel + CEL_HEADER_SIZE, view[cel], view[cel + 1], view[cel + 2] & TRANSPARENT_COLOUR, end);
            part.end = end;
            part.part.bytes.assign(view.begin() + static_cast<long>(cel), view.begin() + static_cast<long>(end));
            placed.push_back(std::move(part));
        }
    }
    // In the order of the file, with what lies between the parts as bytes;
    // each cel after its own loop's table, in the table's order; a loop the
    // same as another after that one's cels.
    std::vector<Placed> same;
    std::erase_if(placed, [&](Placed& p) {
        const bool isSame = p.part.kind == ViewPart::LOOP && p.part.sameAs >= 0;
        if (isSame)
            same.push_back(p);
        return isSame;
    });
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.at < b.at; });
    std::vector<Placed> ordered;
    std::size_t at = 0;
    int loop = -1;
    std::size_t table = 0;
    std::size_t next = 0;  // the next cel of the loop, by its table
    for (std::size_t i = 0; i < placed.size(); i++) {
        Placed& p = placed[i];
        if (p.at < at)
            return std::nullopt;  // parts that overlap
        if (p.at > at) {
            Placed gap{at, p.at, {}};
            gap.part.bytes.assign(view.begin() + static_cast<long>(at), view.begin() + static_cast<long>(p.at));
            ordered.push_back(std::move(gap));
        }
        if (p.part.kind == ViewPart::LOOP) {
            loop = p.part.number;
            table = p.at;
            next = 0;
        }
        if (p.part.kind == ViewPart::CEL &&
            (p.part.number != loop || p.at != table + le16(view, table + 1 + 2 * next++)))
            return std::nullopt;  // a cel away from its loop, or out of its order
        at = p.end;
        const bool loopsPart = p.part.kind == ViewPart::LOOP || p.part.kind == ViewPart::CEL;
        ordered.push_back(std::move(p));
        const bool moreCels = i + 1 < placed.size() && placed[i + 1].part.kind == ViewPart::CEL;
        if (loopsPart && !moreCels)
            for (const Placed& s : same)
                if (s.part.sameAs == loop)
                    ordered.push_back(s);
    }
    if (at < size) {
        Placed gap{at, size, {}};
        gap.part.bytes.assign(view.begin() + static_cast<long>(at), view.end());
        ordered.push_back(std::move(gap));
    }
    return ordered;
}

// The cel's lines; the number of them that are bytes.
std::size_t appendCel(std::string& text, std::span<const std::uint8_t> view, const Placed& placed)
{
    const std::size_t at = placed.at;
    const int width = view[at];
    const int height = view[at + 1];
    const int third = view[at + 2];
    text += "cel " + std::to_string(width) + "x" + std::to_string(height) + " transparent " +
        std::to_string(third & TRANSPARENT_COLOUR);
    if ((third & (HOME_LOOP | MIRRORED)) != 0)
        text += " home " + std::to_string((third & HOME_LOOP) >> HOME_SHIFT);
    if ((third & MIRRORED) != 0)
        text += " mirrored";
    std::size_t end = 0;
    const std::optional<std::vector<std::string>> grid =
        gridOf(view, at + CEL_HEADER_SIZE, width, height, third & TRANSPARENT_COLOUR, end);
    if (grid) {
        // (A cel of no width has rows of no pixels: their ends alone.)
        text += '\n';
        if (width > 0)
            for (const std::string& row : *grid)
                text += row + '\n';
        return 0;
    }
    text += " bytes\n";
    return listing::appendBytesLines(text, view.subspan(at + CEL_HEADER_SIZE, placed.end - at - CEL_HEADER_SIZE));
}

}  // namespace

ViewListing listView(std::span<const std::uint8_t> view, std::string_view fileName)
{
    const std::optional<std::vector<Placed>> parts = partsIn(view);
    if (!parts)
        return asBytes(view, fileName);
    std::string body;
    std::size_t loops = 0;
    std::size_t cels = 0;
    std::size_t rawLines = 0;
    for (const Placed& placed : *parts) {
        const ViewPart& part = placed.part;
        switch (part.kind) {
        case ViewPart::HEADER:
            body += "view " + std::to_string(part.first) + " " + std::to_string(part.second) + "\n";
            break;
        case ViewPart::DESCRIPTION:
            body += "description \"";
            listing::appendEscaped(body, {reinterpret_cast<const std::uint8_t*>(part.text.data()), part.text.size()});
            body += "\"\n";
            break;
        case ViewPart::LOOP:
            loops++;
            body += "loop " + std::to_string(part.number);
            if (part.sameAs >= 0)
                body += " same as " + std::to_string(part.sameAs);
            body += '\n';
            break;
        case ViewPart::CEL:
            cels++;
            rawLines += appendCel(body, view, placed);
            break;
        case ViewPart::BYTES:
            rawLines += listing::appendBytesLines(body, part.bytes);
            break;
        }
    }
    std::string summary = plural(loops, "loop") + ", " + plural(cels, "cel") + ", " + plural(view.size(), "byte");
    if (rawLines > 0)
        summary += ", " + plural(rawLines, "line") + " of bytes";
    ViewListing listing;
    listing.text = listing::headLine(fileName, summary) + body;
    listing.damaged = rawLines > 0;
    // The listing is checked: what the lines cannot say the bytes alone do.
    const AssembledView back = assembleView(listing.text, nullptr);
    if (!back.problems.empty() || back.bytes.size() != view.size() ||
        !std::equal(back.bytes.begin(), back.bytes.end(), view.begin()))
        return asBytes(view, fileName);
    return listing;
}
