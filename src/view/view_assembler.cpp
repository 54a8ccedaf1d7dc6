// A view listing assembled back into a VIEW file.
//
// A line is a part of the view and its words; "//" starts a comment that
// runs to the end of the line (not inside a description's quotes):
//   view B B                       the header's two unused bytes, 0 to 255
//   description "TEXT"             the escapes of every listing's quoted texts
//   loop N | loop N same as M      N, M 0 to 254
//   cel WxH transparent T [home H] [mirrored] [bytes | image "FILE"]
//   cel transparent T ... image "FILE"   the size the image's
//   ROW                            H rows after a cel: W of 0-9, A-F, a-f, .
//                                  with ' and | as the listing writes them
//   bytes HH...                    bytes as they stand, in hexadecimal
#include "view/view_assembler.h"

#include <optional>

#include "view/view_format.h"
#include "view/view_write.h"

using namespace view;

namespace {

// Turns the text of a view listing into a sequence of parts, which layOutView then lays out as the
// file's bytes. assembleView sets the line number and hands over one line at a time; the first
// word picks the kind of part. A cel given as a grid leaves a count of rows still due, and the
// lines that follow are coded straight into that cel's part until the count runs out. A bad line
// is noted and reading goes on, so one run can report several problems. Layout happens only when
// there are none.
struct Assembler {
    const CelImageLoader& loadImage;
    std::vector<ViewPart> parts;
    std::vector<listing::Problem> problems;
    std::vector<listing::Problem> warnings;
    int lineNumber = 0;
    // The cel whose rows are being read.
    int rowsLeft = 0;
    // The line of the cel itself, so that missing rows are reported there and not at the line
    // where their absence is noticed.
    int celLine = 0;
    int width = 0;
    int clear = 0;
    // Points into the last element of parts, so it holds only until parts grows. Row lines add no
    // part, and a line that is not a row sets rowsLeft to 0 first, so the pointer is not used
    // after that.
    std::vector<std::uint8_t>* rows = nullptr;

    // Returns false so that a caller can note the problem and give up in one statement.
    bool fail(const std::string& reason)
    {
        problems.push_back({lineNumber, reason});
        return false;
    }

    bool number(std::string_view text, int most, const char* what, int& value)
    {
        if (!listing::smallNumber(text, value))
            return fail(std::string("expected ") + what + ", not \"" + std::string(text) + "\"");
        if (value > most)
            return fail(std::string(what) + " " + std::to_string(value) + " is out of range 0-" + std::to_string(most));
        return true;
    }

    // Runs when another part begins and once more after the last line. With no rows due it does
    // nothing, so it can be called at any time.
    void rowsEnd()
    {
        if (rowsLeft > 0)
            problems.push_back({celLine,
                "the cel has " + std::to_string(rowsLeft) + " row" + (rowsLeft == 1 ? "" : "s") +
                    " fewer than its height"});
        rowsLeft = 0;
    }

    // A row of the grid, coded: runs broken where the colour changes, at a
    // ' and after 15 pixels; stored up to a | or the last pixel not
    // transparent.
    bool row(std::string_view text)
    {
        // Example: in a cel 8 wide with transparent 0, the row 555'5.... becomes 0x53, 0x51 and
        // ROW_END: the ' splits the run of four, and the clear pixels at the end are dropped.
        // Written 555'5.|... it also stores one clear pixel, 0x01, before ROW_END.
        std::vector<int> colours;
        std::vector<bool> breakBefore;
        // Doubles as the mark that a | was seen: -1 means none yet, while a | before the first
        // pixel gives 0 and still counts.
        int storedEnd = -1;
        bool breakNext = false;
        for (char c : text) {
            if (c == '\'') {
                breakNext = true;
                continue;
            }
            if (c == '|') {
                if (storedEnd >= 0)
                    return fail("a row has one |");
                storedEnd = static_cast<int>(colours.size());
                continue;
            }
            // The transparent colour's own digit and a dot give the same value, so either may be
            // written, also after the |.
            int colour = c == '.' ? clear : listing::hexValue(c);
            if (colour < 0)
                return fail(std::string("a row's pixel is 0-9, A-F or ., not \"") + c + "\"");
            if (storedEnd >= 0 && colour != clear)
                return fail("a row's pixels after | are transparent");
            colours.push_back(colour);
            breakBefore.push_back(breakNext);
            breakNext = false;
        }
        // Checked before anything is stored, so a row of the wrong length adds no bytes; the loops
        // below index colours up to width.
        if (static_cast<int>(colours.size()) != width)
            return fail("a row of " + std::to_string(colours.size()) + " pixels; the cel is " + std::to_string(width) +
                " wide");
        // Without a | the row ends after its last pixel that is not transparent. A wholly
        // transparent row gets 0 here and is stored as ROW_END alone.
        if (storedEnd < 0) {
            storedEnd = width;
            while (storedEnd > 0 && colours[static_cast<std::size_t>(storedEnd - 1)] == clear)
                storedEnd--;
        }
        for (int x = 0; x < storedEnd;) {
            int run = 1;
            // The limit keeps the length within the low four bits, beside the colour in the high
            // four: 20 pixels of colour 3 become 0x3F and 0x35.
            while (x + run < storedEnd &&
                colours[static_cast<std::size_t>(x + run)] == colours[static_cast<std::size_t>(x)] &&
                !breakBefore[static_cast<std::size_t>(x + run)] && run < LONGEST_RUN)
                run++;
            rows->push_back(static_cast<std::uint8_t>(colours[static_cast<std::size_t>(x)] << 4 | run));
            x += run;
        }
        rows->push_back(ROW_END);
        return true;
    }

    bool cel(const std::vector<std::string_view>& words, std::string_view line)
    {
        ViewPart part;
        part.kind = ViewPart::CEL;
        // Stays -1 when the line gives no size, which is allowed only with an image; 0 is a real
        // width.
        int w = -1;
        int h = -1;
        int transparent = -1;
        int home = 0;
        bool mirrored = false;
        bool asBytes = false;
        std::optional<std::string> image;
        for (std::size_t i = 1; i < words.size(); i++) {
            const std::string_view word = words[i];
            // A size counts only as the first word after cel, with a digit in front: 16x32 gives
            // width 16 and height 32. Anywhere else it is an unknown word.
            const std::size_t x = word.find('x');
            if (i == 1 && x != std::string_view::npos && x > 0 && listing::isDigit(word[0])) {
                if (!number(word.substr(0, x), 255, "a width", w) || !number(word.substr(x + 1), 255, "a height", h))
                    return false;
            } else if (word == "transparent" && i + 1 < words.size()) {
                // The increment takes the value along with its keyword. A keyword that ends the
                // line has no value and falls through to the unknown word message.
                if (!number(words[++i], 15, "a transparent colour", transparent))
                    return false;
            } else if (word == "home" && i + 1 < words.size()) {
                if (!number(words[++i], 7, "a home loop", home))
                    return false;
            } else if (word == "mirrored") {
                mirrored = true;
            } else if (word == "bytes") {
                asBytes = true;
            } else if (word == "image") {
                // The name between quotes, from the line itself.
                std::size_t at = line.find('"', line.find("image") + 5);
                std::string name;
                std::string why;
                if (at == std::string_view::npos || !listing::readQuoted(line, at, name, why))
                    return fail(at == std::string_view::npos ? "expected the image's name in quotes after image" : why);
                image = name;
                break;
            } else {
                return fail("unknown word \"" + std::string(word) + "\" in a cel's line");
            }
        }
        if (transparent < 0)
            return fail("a cel's line says its transparent colour: transparent 0 to 15");
        // The colour is at most 15 and so fills the low four bits, with the home loop and the
        // mirror flag above them. Transparent 5 with neither gives 5.
        const auto third = static_cast<std::uint8_t>(transparent | home << HOME_SHIFT | (mirrored ? MIRRORED : 0));
        if (image) {
            CelImage pixels;
            std::string why;
            if (!loadImage)
                return fail("a cel from an image (" + *image + ") needs the listing's folder");
            if (!loadImage(*image, pixels, why))
                return fail(why);
            // Width and height are stored in one byte each, so a larger image would lose its high
            // bits in the casts below.
            if (pixels.width > 255 || pixels.height > 255)
                return fail(*image + ": an image of " + std::to_string(pixels.width) + " x " +
                    std::to_string(pixels.height) + " pixels: a cel is at most 255 x 255");
            // A size on the line is optional with an image, but if given it must agree with the
            // image.
            if (w >= 0 && (w != pixels.width || h != pixels.height))
                return fail(*image + ": an image of " + std::to_string(pixels.width) + " x " +
                    std::to_string(pixels.height) + " pixels for a cel of " + std::to_string(w) + " x " +
                    std::to_string(h));
            ViewCel cel{pixels.width, pixels.height, third, std::move(pixels.pixels)};
            // celRows gets the clear pixels marked with CEL_CLEAR instead of the colour number the
            // listing chose.
            for (std::uint8_t& p : cel.pixels)
                p = p == transparent ? CEL_CLEAR : p;
            part.bytes = {static_cast<std::uint8_t>(cel.width), static_cast<std::uint8_t>(cel.height), third};
            const std::vector<std::uint8_t> coded = celRows(cel);
            part.bytes.insert(part.bytes.end(), coded.begin(), coded.end());
            // An image cel is complete here: rowsLeft stays 0, so a grid row written after it is
            // an unknown line.
            parts.push_back(std::move(part));
            return true;
        }
        if (w < 0)
            return fail("a cel's line gives its size, WIDTHxHEIGHT, or an image");
        part.bytes = {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(h), third};
        parts.push_back(std::move(part));
        // Tested before the zero width case, so a cel whose rows come from a bytes line does not
        // get row ends added as well.
        if (asBytes)
            return true;
        // A cel of no width is its rows' ends alone.
        if (w == 0) {
            // A row without pixels could not be written as a line, so none are awaited: 0x3 gives
            // the three header bytes and three ROW_END.
            parts.back().bytes.resize(parts.back().bytes.size() + static_cast<std::size_t>(h), ROW_END);
            return true;
        }
        rowsLeft = h;
        celLine = lineNumber;
        width = w;
        clear = transparent;
        rows = &parts.back().bytes;
        return true;
    }

    void line(std::string_view text)
    {
        // Only the words come from the text without its comment. The quoted texts are read from
        // the raw line, by position.
        std::vector<std::string_view> words = listing::wordsOf(listing::withoutComment(text));
        if (words.empty())
            return;
        if (rowsLeft > 0) {
            // A line of one word that is no part's is a row, good or not.
            const std::string_view first = words[0];
            if (words.size() == 1 && first != "view" && first != "loop" && first != "cel" && first != "bytes" &&
                first != "description") {
                // Counted before the row is read, and whatever the result, so a bad row is one
                // problem and not also a missing row.
                rowsLeft--;
                row(first);
                return;
            }
            // The line is not used up by this: it goes on to be read as a part of its own.
            rowsEnd();
        }
        const std::string_view word = words[0];
        if (word == "bytes") {
            std::vector<std::uint8_t> bytes;
            std::string reason;
            if (!listing::readBytesWords(std::span(words).subspan(1), bytes, reason)) {
                fail(reason);
                return;
            }
            // Bytes after a cel's line that says so are its rows: the same
            // bytes in the same place.
            ViewPart part;
            part.bytes = std::move(bytes);
            parts.push_back(std::move(part));
        } else if (word == "view") {
            int first = 0;
            int second = 0;
            if (words.size() != 3) {
                fail("expected view and the header's two bytes, such as view 1 1");
                return;
            }
            if (!number(words[1], 255, "a byte", first) || !number(words[2], 255, "a byte", second))
                return;
            // Also refuses a second view line, since the first is by then in parts.
            if (!parts.empty()) {
                fail("the view line comes before every other part");
                return;
            }
            ViewPart part;
            part.kind = ViewPart::HEADER;
            part.first = static_cast<std::uint8_t>(first);
            part.second = static_cast<std::uint8_t>(second);
            parts.push_back(std::move(part));
        } else if (word == "description") {
            std::size_t at = text.find('"');
            ViewPart part;
            part.kind = ViewPart::DESCRIPTION;
            std::string why;
            std::string typed;
            if (at == std::string_view::npos || !listing::readQuoted(text, at, part.text, why, &typed)) {
                fail(at == std::string_view::npos ? "expected the description in quotes" : why);
                return;
            }
            // A remark from readQuoted on how the text was typed is only a warning; the
            // description is kept.
            if (!typed.empty())
                warnings.push_back({lineNumber, typed});
            // Reading resumes after the closing quote, so a comment may follow the description but
            // other words may not.
            const std::string_view rest = listing::withoutComment(text.substr(at));
            if (!listing::wordsOf(rest).empty()) {
                fail("unexpected \"" + std::string(listing::wordsOf(rest)[0]) + "\" after the description");
                return;
            }
            parts.push_back(std::move(part));
        } else if (word == "loop") {
            ViewPart part;
            part.kind = ViewPart::LOOP;
            if (words.size() != 2 && !(words.size() == 5 && words[2] == "same" && words[3] == "as")) {
                fail("expected loop N, or loop N same as M");
                return;
            }
            if (!number(words[1], 254, "a loop number", part.number))
                return;
            // Only the range is checked here, not whether loop M stands in the listing.
            if (words.size() == 5 && !number(words[4], 254, "a loop number", part.sameAs))
                return;
            parts.push_back(std::move(part));
        } else if (word == "cel") {
            cel(words, text);
        } else {
            // Rows beyond a cel's height end up here too: after a cel 4x2, a third row is an
            // unknown line.
            fail("unknown line \"" + std::string(word) + "\"");
        }
    }
};

}  // namespace

bool isViewListing(std::string_view listing) { return listing::headNamesA(listing, "VIEW"); }

AssembledView assembleView(std::string_view listing, const CelImageLoader& loadImage)
{
    // The values follow the order of the fields, so a field added in the middle needs its place
    // here as well.
    Assembler assembler{loadImage, {}, {}, {}, 0, 0, 0, 0, 0, nullptr};
    listing::forEachLine(listing, [&](std::string_view line, int number) {
        assembler.lineNumber = number;
        assembler.line(line);
    });
    // The last cel has no part after it to reveal that rows are missing.
    assembler.rowsEnd();
    AssembledView view;
    // A line that failed left no part or an incomplete one, so laying out the rest would only give
    // misleading follow-on problems.
    if (assembler.problems.empty()) {
        LaidOutView laid = layOutView(assembler.parts);
        if (!laid.problem.empty())
            assembler.problems.push_back({std::max(assembler.lineNumber, 1), laid.problem});
        else
            view.bytes = std::move(laid.bytes);
    }
    std::stable_sort(assembler.problems.begin(), assembler.problems.end(),
        [](const listing::Problem& a, const listing::Problem& b) { return a.line < b.line; });
    view.problems = std::move(assembler.problems);
    view.warnings = std::move(assembler.warnings);
    return view;
}
