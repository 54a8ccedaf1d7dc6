/*
 * Turns a view's parts into the bytes of a VIEW file. writeView breaks a ViewData into parts in a
 * fixed order, with celRows coding each cel's pixels, and hands them to layOutView, which can
 * equally take parts in another order. layOutView goes over the parts twice: first to check the
 * loops and count their cels, then to append the bytes and fill in the offsets. Tables are written
 * as zeros first, since what they point to comes later in the file.
 */
#include "view/view_write.h"

#include <map>

#include "common/bytes.h"
#include "view/view_format.h"

using namespace view;

// Needs width x height pixels in cel.pixels. With transparent colour 3, the row ..666.. becomes 32
// 63 00: two of colour 3, three of colour 6, then the end, the last two pixels being left out.
std::vector<std::uint8_t> celRows(const ViewCel& cel)
{
    const int clear = cel.third & TRANSPARENT_COLOUR;
    std::vector<std::uint8_t> rows;
    for (int y = 0; y < cel.height; y++) {
        const std::uint8_t* row = cel.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(cel.width);
        // A pixel of the transparent colour itself counts the same as CEL_CLEAR, so both join one
        // run and both are dropped at a row's end.
        auto colourAt = [&](int x) { return row[x] == CEL_CLEAR ? clear : row[x] & 0x0F; };
        int end = cel.width;
        while (end > 0 && colourAt(end - 1) == clear)
            end--;
        for (int x = 0; x < end;) {
            int run = 1;
            // Twenty pixels of colour 6 become 6F 65, as the low nibble holds no more than 15.
            while (x + run < end && colourAt(x + run) == colourAt(x) && run < LONGEST_RUN)
                run++;
            // The run is at least 1, so even colour 0 gives a byte other than ROW_END.
            rows.push_back(static_cast<std::uint8_t>(colourAt(x) << 4 | run));
            x += run;
        }
        rows.push_back(ROW_END);
    }
    return rows;
}

LaidOutView layOutView(const std::vector<ViewPart>& parts)
{
    LaidOutView out;
    std::vector<std::uint8_t>& file = out.bytes;
    // Without a header there are no tables to fill, so bytes parts are simply joined; no parts at
    // all give an empty file.
    if (parts.empty() || parts[0].kind != ViewPart::HEADER) {
        for (const ViewPart& part : parts) {
            if (part.kind != ViewPart::BYTES) {
                out.problem = "a view's header comes before its other parts";
                file.clear();
                return out;
            }
            file.insert(file.end(), part.bytes.begin(), part.bytes.end());
        }
        return out;
    }
    // The loops, each once, numbered from 0; and each loop part's cels.
    std::map<int, int> sameAs;  // loop number: the loop whose cels it shows, or -1
    // One count per loop part, in the order of the parts and not by loop number; the second pass
    // needs it to size a table before its cels arrive.
    std::vector<std::size_t> celCounts;
    for (const ViewPart& part : parts) {
        if (part.kind == ViewPart::HEADER && &part != &parts[0]) {
            out.problem = "a view has one header";
            return out;
        }
        if (part.kind == ViewPart::LOOP) {
            if (part.number < 0 || part.number > 254 || !sameAs.emplace(part.number, part.sameAs).second) {
                out.problem = "loop " + std::to_string(part.number) + " is given twice";
                return out;
            }
            celCounts.push_back(0);
        } else if (part.kind == ViewPart::CEL) {
            if (celCounts.empty() || celCounts.back() == 255) {
                out.problem = celCounts.empty() ? "a cel comes before any loop" : "a loop holds at most 255 cels";
                return out;
            }
            celCounts.back()++;
        }
    }
    const int loops = static_cast<int>(sameAs.size());
    // The numbers are distinct, so finding each from 0 to loops - 1 proves there is no gap.
    for (int n = 0; n < loops; n++)
        if (sameAs.find(n) == sameAs.end()) {
            out.problem = "loop " + std::to_string(n) + " is missing";
            return out;
        }
    // The description's offset stays 0, meaning none, unless a description part comes.
    file = {parts[0].first, parts[0].second, static_cast<std::uint8_t>(loops), 0, 0};
    file.resize(LOOP_TABLE_AT + 2 * static_cast<std::size_t>(loops), 0);
    std::vector<long> loopAt(static_cast<std::size_t>(loops), -1);
    long tableAt = -1;  // the cel table of the last loop part with cels of its own
    std::size_t celIndex = 0;
    std::size_t loopPart = 0;
    auto fits = [&](long value, const char* what) {
        if (value <= static_cast<long>(LARGEST_VIEW))
            return true;
        out.problem = std::string(what) + " would lie past 65,535 bytes";
        return false;
    };
    for (std::size_t i = 1; i < parts.size(); i++) {
        const ViewPart& part = parts[i];
        // Parts are appended, so the size before a part is added is its offset.
        const long at = static_cast<long>(file.size());
        switch (part.kind) {
        case ViewPart::HEADER:
            break;
        case ViewPart::DESCRIPTION:
            if (!fits(at, "the description"))
                return out;
            putLe16(file.data() + DESCRIPTION_AT, static_cast<unsigned>(at));
            file.insert(file.end(), part.text.begin(), part.text.end());
            file.push_back(0);
            break;
        case ViewPart::LOOP: {
            const std::size_t cels = celCounts[loopPart++];
            if (part.sameAs >= 0) {
                tableAt = -1;
                if (cels > 0) {
                    out.problem = "loop " + std::to_string(part.number) + " shows another's cels: it has none";
                    return out;
                }
                break;
            }
            if (!fits(at, "a loop"))
                return out;
            loopAt[static_cast<std::size_t>(part.number)] = at;
            tableAt = at;
            celIndex = 0;
            file.push_back(static_cast<std::uint8_t>(cels));
            file.resize(file.size() + 2 * cels, 0);
            break;
        }
        case ViewPart::CEL:
            if (!fits(at - tableAt, "a cel"))
                return out;
            // A cel's offset counts from its loop's start: for a loop at 20 with two cels the
            // table takes 5 bytes, so the first cel lies at 25 and 5 is stored at 21.
            putLe16(file.data() + static_cast<std::size_t>(tableAt) + 1 + 2 * celIndex++,
                static_cast<unsigned>(at - tableAt));
            file.insert(file.end(), part.bytes.begin(), part.bytes.end());
            break;
        case ViewPart::BYTES:
            file.insert(file.end(), part.bytes.begin(), part.bytes.end());
            break;
        }
    }
    // A loop the same as another takes that one's offset, through any chain.
    for (int n = 0; n < loops; n++) {
        int owner = n;
        // Done after every part is placed, as a loop may name a later one. A chain without a cycle
        // has fewer steps than there are loops, so a longer one, such as 1 to 2 to 1, has no
        // owner.
        for (int steps = 0;; steps++) {
            const auto found = sameAs.find(owner);
            if (found == sameAs.end() || steps > loops) {
                out.problem = "loop " + std::to_string(n) + " is the same as no loop with cels of its own";
                file.clear();
                return out;
            }
            if (found->second < 0)
                break;
            owner = found->second;
        }
        putLe16(file.data() + LOOP_TABLE_AT + 2 * static_cast<std::size_t>(n),
            static_cast<unsigned>(loopAt[static_cast<std::size_t>(owner)]));
    }
    // The checks above look only at where a part starts; this one covers the end of the last part
    // too.
    if (file.size() > LARGEST_VIEW) {
        out.problem = "the view is " + std::to_string(file.size()) + " bytes, more than a record holds (65,535)";
        file.clear();
    }
    return out;
}

std::vector<std::uint8_t> writeView(const ViewData& view)
{
    std::vector<ViewPart> parts;
    ViewPart header;
    header.kind = ViewPart::HEADER;
    header.first = view.first;
    header.second = view.second;
    parts.push_back(header);
    for (std::size_t n = 0; n < view.loops.size(); n++) {
        ViewPart loop;
        loop.kind = ViewPart::LOOP;
        loop.number = static_cast<int>(n);
        loop.sameAs = view.loops[n].sameAs;
        parts.push_back(loop);
        // Cels held by such a loop are left out, as layOutView refuses them there.
        if (loop.sameAs >= 0)
            continue;
        for (const ViewCel& cel : view.loops[n].cels) {
            ViewPart part;
            part.kind = ViewPart::CEL;
            part.bytes = {static_cast<std::uint8_t>(cel.width), static_cast<std::uint8_t>(cel.height), cel.third};
            const std::vector<std::uint8_t> rows = celRows(cel);
            part.bytes.insert(part.bytes.end(), rows.begin(), rows.end());
            parts.push_back(std::move(part));
        }
    }
    if (view.description) {
        ViewPart description;
        description.kind = ViewPart::DESCRIPTION;
        description.text = *view.description;
        parts.push_back(description);
    }
    return layOutView(parts).bytes;
}
