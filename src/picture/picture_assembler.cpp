// A picture listing assembled back into a PICTURE file.
//
// A line is a command and its arguments, separated by blanks; "//" starts a
// comment that runs to the end of the line:
//   visual C | visual off          C a colour, 0 to 15
//   priority C | priority off
//   pen SIZE circle|rectangle solid|splatter     SIZE 0 to 7
//   line P...      fill P...       P a point x,y: x 0 to 159, y 0 to 167
//   relative P S...                S a step dx,dy: dx -6 to +7, dy -7 to +7
//   ycorner P Y X Y ...            xcorner P X Y X ...
//   plot P...      plot T:P...     T a texture, 0 to 239, when the pen splatters
//   end
//   bytes HH...                    bytes as they stand, in hexadecimal
// A "bytes" line that begins F9 and a second byte sets the pen as that
// command does, for the plots after it.
#include "picture/picture_assembler.h"

#include "picture/picture_format.h"

using namespace picture;

namespace {

// Turns listing lines into picture bytes and gathers the problems found on the way.
// assemblePicture splits each line into words and passes them to command, which picks the method
// for the first word; that method appends to a buffer made for the line, and the buffer joins out
// only when the whole line was accepted. lineNumber has to be set before command runs, because
// fail stamps it on each problem. pen carries over from line to line and decides which form a plot
// must take, so lines have to be handled in their listed order.
struct Assembler {
    std::vector<std::uint8_t> out;
    std::vector<listing::Problem> problems;
    int lineNumber = 0;
    int pen = 0;

    // The result is false in every case, so a caller can report and reject in one return
    // statement.
    bool fail(const std::string& reason)
    {
        problems.push_back({lineNumber, reason});
        return false;
    }

    bool coordinate(std::string_view text, bool isX, std::uint8_t& value)
    {
        int n = 0;
        const int last = isX ? LAST_X : LAST_Y;
        if (!listing::smallNumber(text, n))
            return fail(std::string("expected ") + (isX ? "an x" : "a y") + ", not \"" + std::string(text) + "\"");
        if (n > last)
            return fail(std::string(isX ? "x " : "y ") + std::to_string(n) + " is off the screen: 0 to " +
                std::to_string(last));
        // value is written only once the number has passed both checks, so a caller never sees one
        // that is off the screen.
        value = static_cast<std::uint8_t>(n);
        return true;
    }

    bool pointAt(std::string_view text, std::vector<std::uint8_t>& bytes)
    {
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos)
            return fail("expected a point x,y, not \"" + std::string(text) + "\"");
        std::uint8_t x = 0;
        std::uint8_t y = 0;
        // A bad x keeps y from being checked, so one point reports one problem at most. The bytes
        // are pushed after both parts pass, so a rejected point adds nothing.
        if (!coordinate(text.substr(0, comma), true, x) || !coordinate(text.substr(comma + 1), false, y))
            return false;
        bytes.push_back(x);
        bytes.push_back(y);
        return true;
    }

    // One signed part of a step: "+3", "-0", "5".
    bool stepPart(std::string_view text, int most, int& magnitude, bool& negative)
    {
        // The sign is kept apart from the magnitude because "-0" would lose it in an int; step
        // still sets the sign bit for it.
        negative = !text.empty() && text[0] == '-';
        if (!text.empty() && (text[0] == '-' || text[0] == '+'))
            text.remove_prefix(1);
        if (!listing::smallNumber(text, magnitude))
            return fail("expected a step dx,dy such as +3,-2, not \"" + std::string(text) + "\"");
        // Too large a part fails without a report, unlike text that is no number. step notices
        // that no problem was added and writes one that quotes the whole step.
        if (magnitude > most)
            return false;
        return true;
    }

    bool step(std::string_view text, std::vector<std::uint8_t>& bytes)
    {
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos)
            return fail("expected a step dx,dy such as +3,-2, not \"" + std::string(text) + "\"");
        int dx = 0;
        int dy = 0;
        bool left = false;
        bool up = false;
        // The count taken here tells step afterwards whether stepPart has already explained the
        // failure, so that a bad step isn't reported twice.
        const std::size_t before = problems.size();
        const bool across = stepPart(text.substr(0, comma), 7, dx, left);
        const bool down = across && stepPart(text.substr(comma + 1), 7, dy, up);
        // 7 to the left would make a command byte of the step.
        if (!across || !down || (left && dx == 7)) {
            if (problems.size() == before)
                fail("a relative step of " + std::string(text) +
                    " is more than one byte holds: across -6 to +7, down -7 to +7");
            return false;
        }
        // dy takes the low three bits and dx the three bits from bit 4, with the signs in bits of
        // their own. "+3,-2" becomes 0x30 | STEP_UP | 2. A magnitude above 7 would spill into a
        // neighbouring field, hence the limit passed to stepPart.
        bytes.push_back(static_cast<std::uint8_t>((left ? STEP_LEFT : 0) | dx << 4 | (up ? STEP_UP : 0) | dy));
        return true;
    }

    bool colour(std::string_view text, std::uint8_t command, std::vector<std::uint8_t>& bytes)
    {
        if (text == "off") {
            // Switching off is a command byte of its own with no argument, while a colour is the
            // command followed by its number.
            bytes.push_back(command == SET_VISUAL ? VISUAL_OFF : PRIORITY_OFF);
            return true;
        }
        int c = 0;
        if (!listing::smallNumber(text, c))
            return fail("expected a colour 0 to 15 or off, not \"" + std::string(text) + "\"");
        if (c > 15)
            return fail("colour " + std::to_string(c) + " is above 15");
        bytes.push_back(command);
        bytes.push_back(static_cast<std::uint8_t>(c));
        return true;
    }

    bool penOf(const std::vector<std::string_view>& words, std::vector<std::uint8_t>& bytes)
    {
        int size = 0;
        // The word count is tested first, since the tests after it index words 1 to 3; size is
        // compared only after smallNumber has filled it.
        if (words.size() != 4 || !listing::smallNumber(words[1], size) || size > 7 ||
            (words[2] != "circle" && words[2] != "rectangle") || (words[3] != "solid" && words[3] != "splatter"))
            return fail("expected pen SIZE circle|rectangle solid|splatter, SIZE 0 to 7");
        const int code =
            size | (words[2] == "rectangle" ? PEN_RECTANGLE : 0) | (words[3] == "splatter" ? PEN_SPLATTER : 0);
        bytes.push_back(SET_PEN);
        bytes.push_back(static_cast<std::uint8_t>(code));
        // Remembered for the plot lines that follow. A rejected pen line returns before this, so
        // later plots are still judged by the pen set earlier.
        pen = code;
        return true;
    }

    bool plots(const std::vector<std::string_view>& words, std::vector<std::uint8_t>& bytes)
    {
        bytes.push_back(PLOT);
        // pen starts at 0, so plots take no texture until a line sets the splatter bit.
        const bool splatter = (pen & PEN_SPLATTER) != 0;
        bool ok = true;
        for (std::size_t i = 1; i < words.size(); i++) {
            std::string_view item = words[i];
            const std::size_t colon = item.find(':');
            // The colon must be there exactly when the pen splatters. With a splattering pen,
            // "12:80,90" gives the bytes 12, 80, 90; with a solid one, "80,90" gives 80, 90.
            if (splatter != (colon != std::string_view::npos)) {
                ok = fail(splatter ? "the pen splatters: each plot is TEXTURE:x,y"
                                   : "the pen does not splatter: a plot is x,y, without a texture");
                continue;
            }
            if (splatter) {
                int texture = 0;
                // A texture from FIRST_COMMAND upwards would stand in the data as a command byte,
                // so it is refused.
                if (!listing::smallNumber(item.substr(0, colon), texture) || texture >= FIRST_COMMAND) {
                    ok = fail("a texture is 0 to 239, not \"" + std::string(item.substr(0, colon)) + "\"");
                    continue;
                }
                bytes.push_back(static_cast<std::uint8_t>(texture));
                item.remove_prefix(colon + 1);
            }
            // pointAt stands before ok so that it still runs after an earlier failure, and each
            // bad plot on the line gets its own report.
            ok = pointAt(item, bytes) && ok;
        }
        return ok;
    }

    bool rawBytes(const std::vector<std::string_view>& words, std::vector<std::uint8_t>& bytes)
    {
        std::string reason;
        if (!listing::readBytesWords(std::span(words).subspan(1), bytes, reason))
            return fail(reason);
        // bytes is empty when the line begins, so bytes[0] is the first byte written on this line.
        // The size test covers a line that holds the pen command without its argument.
        if (bytes.size() >= 2 && bytes[0] == SET_PEN)
            pen = bytes[1];
        return true;
    }

    // The command of one line, into bytes; false with its problems.
    bool command(const std::vector<std::string_view>& words, std::vector<std::uint8_t>& bytes)
    {
        // words must not be empty; assemblePicture skips blank lines before calling.
        const std::string_view word = words[0];
        auto points = [&](std::size_t from) {
            bool ok = true;
            // As in plots, the call comes before ok so that one bad point doesn't hide the
            // problems of the points after it.
            for (std::size_t i = from; i < words.size(); i++)
                ok = pointAt(words[i], bytes) && ok;
            return ok;
        };
        if (word == "visual" || word == "priority") {
            if (words.size() != 2)
                return fail("expected " + std::string(word) + " and a colour 0 to 15 or off");
            return colour(words[1], word == "visual" ? SET_VISUAL : SET_PRIORITY, bytes);
        }
        if (word == "pen")
            return penOf(words, bytes);
        if (word == "line" || word == "fill") {
            bytes.push_back(word == "line" ? ABSOLUTE_LINE : FILL);
            return points(1);
        }
        if (word == "relative") {
            bytes.push_back(RELATIVE_LINE);
            // A command without points is accepted and gives its command byte alone, as line and
            // fill do through an empty loop.
            if (words.size() < 2)
                return true;
            bool ok = pointAt(words[1], bytes);
            for (std::size_t i = 2; i < words.size(); i++)
                ok = step(words[i], bytes) && ok;
            return ok;
        }
        if (word == "ycorner" || word == "xcorner") {
            bytes.push_back(word == "ycorner" ? Y_CORNER : X_CORNER);
            if (words.size() < 2)
                return true;
            bool ok = pointAt(words[1], bytes);
            bool vertical = word == "ycorner";
            // The axis flips after each value, even a rejected one, so the rest of the line is
            // still checked against the right limit. "ycorner 10,20 50 30" reads 50 as a y and 30
            // as an x, and gives Y_CORNER, 10, 20, 50, 30.
            for (std::size_t i = 2; i < words.size(); i++, vertical = !vertical) {
                std::uint8_t value = 0;
                if (coordinate(words[i], !vertical, value))
                    bytes.push_back(value);
                else
                    ok = false;
            }
            return ok;
        }
        if (word == "plot")
            return plots(words, bytes);
        if (word == "end") {
            if (words.size() != 1)
                return fail("end takes nothing after it");
            // This only writes the byte: lines after an end are still assembled, and a listing
            // without one gets none added.
            bytes.push_back(PICTURE_END);
            return true;
        }
        if (word == "bytes")
            return rawBytes(words, bytes);
        return fail("unknown command \"" + std::string(word) + "\"");
    }
};

}  // namespace

bool isPictureListing(std::string_view listing) { return listing::headNamesA(listing, "PICTURE"); }

AssembledPicture assemblePicture(std::string_view listing)
{
    Assembler assembler;
    listing::forEachLine(listing, [&](std::string_view line, int number) {
        assembler.lineNumber = number;
        const std::vector<std::string_view> words = listing::wordsOf(listing::withoutComment(line));
        if (words.empty())
            return;
        std::vector<std::uint8_t> bytes;
        // A failed line may have left some bytes in its buffer, which are dropped with it. The
        // walk goes on to the next line, so one run reports the problems of the whole listing.
        if (assembler.command(words, bytes))
            assembler.out.insert(assembler.out.end(), bytes.begin(), bytes.end());
    });
    AssembledPicture picture;
    picture.problems = std::move(assembler.problems);
    // Tests picture.problems, because assembler.problems has just been moved from. A single
    // problem anywhere leaves bytes empty, so a caller never gets a partly assembled picture.
    if (picture.problems.empty())
        picture.bytes = std::move(assembler.out);
    return picture;
}
