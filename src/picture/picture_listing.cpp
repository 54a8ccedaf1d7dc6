// A PICTURE listed as text: one drawing command a line, the rest as bytes.
#include "picture/picture_listing.h"

#include <array>
#include <vector>

#include "common/report.h"
#include "listing/listing_text.h"
#include "picture/picture_format.h"

using namespace picture;

namespace {

// Indexed directly by the argument of SET_VISUAL; run() looks a name up only after checking that
// the argument is at most 15.
constexpr std::array<const char*, 16> COLOURS = {"black", "blue", "green", "cyan", "red", "magenta", "brown",
    "light grey", "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow",
    "white"};

// What a priority colour means to the interpreter: 0 to 3 are control
// lines, 4 to 15 the bands an object stands in.
std::string priorityNote(int colour)
{
    static constexpr std::array<const char*, 4> CONTROL = {
        "control: a barrier", "control: a barrier when the object says so", "control: a trigger", "control: water"};
    // Only 0 to 3 index CONTROL, so 2 gives "control: a trigger" and 9 gives "band 9".
    return colour < 4 ? CONTROL[static_cast<std::size_t>(colour)] : "band " + std::to_string(colour);
}

std::string point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// The sign comes from its own bit, not from the number, so a zero step with the bit set is written
// "-0". Without that, two different step bytes would read the same and the text could not give
// back the original byte.
std::string signedStep(int magnitude, bool negative)
{
    std::string step(1, negative ? '-' : '+');
    step += std::to_string(magnitude);
    return step;
}

// Walks the picture once: run() splits it at command bytes, words() tries to phrase a command, and
// either line() or raw() appends the result to body. The span does not own its bytes, so they must
// outlive the Lister. One Lister serves one picture, since the counts and the pen carry on from
// call to call.
struct Lister {
    std::span<const std::uint8_t> bytes;
    std::string body;
    std::size_t commands = 0;
    std::size_t rawLines = 0;
    // Argument of the latest SET_PEN, 0 before the first as in the renderer. PLOT needs it,
    // because its data is grouped differently for a splatter pen.
    int pen = 0;

    void line(const std::string& text)
    {
        body += text;
        body += '\n';
        commands++;
    }

    // The bytes from..to as they stand, 16 a line.
    void raw(std::size_t from, std::size_t to)
    {
        rawLines += listing::appendBytesLines(body, bytes.subspan(from, to - from));
    }

    // " x,y", the first point of a relative or corner line, appended; false
    // when the data has none on the screen.
    bool firstPoint(std::span<const std::uint8_t> data, std::string& text) const
    {
        // The renderer clamps a coordinate that is off the screen; naming the clamped value here
        // would lose the byte, so the point is refused instead.
        if (data.size() < 2 || data[0] > LAST_X || data[1] > LAST_Y)
            return false;
        text += ' ';
        text += point(data[0], data[1]);
        return true;
    }

    // The words of a command with its data bytes, or false when they say
    // something the words cannot (an argument off the screen, a point or
    // a plot cut short).
    bool words(std::uint8_t command, std::span<const std::uint8_t> data, std::string& text) const
    {
        auto xOk = [](int x) { return x <= LAST_X; };
        auto yOk = [](int y) { return y <= LAST_Y; };
        switch (command) {
        case ABSOLUTE_LINE:
        case FILL: {
            // An odd count means a last x without its y. An empty list passes and gives the bare
            // word.
            if (data.size() % 2 != 0)
                return false;
            // From here on a refusal can leave text half built, so the caller must drop it when
            // the result is false.
            text = command == FILL ? "fill" : "line";
            for (std::size_t i = 0; i < data.size(); i += 2) {
                if (!xOk(data[i]) || !yOk(data[i + 1]))
                    return false;
                text += ' ';
                text += point(data[i], data[i + 1]);
            }
            return true;
        }
        case RELATIVE_LINE: {
            text = "relative";
            if (data.empty())
                return true;
            if (!firstPoint(data, text))
                return false;
            for (std::size_t i = 2; i < data.size(); i++) {
                // High nibble is the x step, low nibble the y step: 0xA3 has bit 7 set, 2 in bits
                // 4 to 6 and 3 in bits 0 to 2, giving "-2,+3". Where the steps lead is not
                // checked, as each byte is written in full either way.
                const int d = data[i];
                text += ' ';
                text += signedStep((d >> 4) & 7, (d & STEP_LEFT) != 0);
                text += ',';
                text += signedStep(d & 7, (d & STEP_UP) != 0);
            }
            return true;
        }
        case Y_CORNER:
        case X_CORNER: {
            text = command == Y_CORNER ? "ycorner" : "xcorner";
            if (data.empty())
                return true;
            if (!firstPoint(data, text))
                return false;
            // The bytes after the first point are alternately a y and an x, starting with y for
            // Y_CORNER. Data 10, 20, 30, 40 becomes "ycorner 10,20 30 40", where 30 is a new y and
            // 40 a new x.
            bool vertical = command == Y_CORNER;
            for (std::size_t i = 2; i < data.size(); i++, vertical = !vertical) {
                if (vertical ? !yOk(data[i]) : !xOk(data[i]))
                    return false;
                text += ' ';
                text += std::to_string(data[i]);
            }
            return true;
        }
        case PLOT: {
            const bool splatter = (pen & PEN_SPLATTER) != 0;
            // A splatter pen puts a texture byte before each point: 18, 50, 60 reads "18:50,60".
            // The texture has no range check, since any data byte can be written as a number.
            const std::size_t group = splatter ? 3 : 2;
            if (data.size() % group != 0)
                return false;
            text = "plot";
            for (std::size_t i = 0; i < data.size(); i += group) {
                const std::size_t at = splatter ? i + 1 : i;
                if (!xOk(data[at]) || !yOk(data[at + 1]))
                    return false;
                text += ' ';
                if (splatter) {
                    text += std::to_string(data[i]);
                    text += ':';
                }
                text += point(data[at], data[at + 1]);
            }
            return true;
        }
        default:
            return false;
        }
    }

    void run()
    {
        const std::size_t size = bytes.size();
        std::size_t at = 0;
        // Every pass moves at forward by at least one byte, so the loop ends on any input. A
        // picture that stops without PICTURE_END simply gets no "end" line.
        while (at < size) {
            const std::uint8_t b = bytes[at];
            // The data bytes from at + 1 up to the next command byte.
            auto dataEnd = [&] {
                std::size_t end = at + 1;
                while (end < size && bytes[end] < FIRST_COMMAND)
                    end++;
                return end;
            };
            if (b < FIRST_COMMAND) {
                // Data where a command should stand: the run of it as bytes.
                std::size_t end = at;
                while (end < size && bytes[end] < FIRST_COMMAND)
                    end++;
                raw(at, end);
                at = end;
                continue;
            }
            switch (b) {
            case SET_VISUAL:
            case SET_PRIORITY:
            case SET_PEN: {
                // Their argument is the next byte, whatever it is.
                if (at + 1 >= size) {
                    raw(at, size);
                    at = size;
                    break;
                }
                const int arg = bytes[at + 1];
                // Kept even when the argument is listed as bytes below, so that later plots are
                // grouped as the renderer groups them.
                if (b == SET_PEN)
                    pen = arg;
                // The renderer uses only the low four bits of a colour. A larger argument would
                // lose its high bits in words, so it goes out as bytes.
                if (b != SET_PEN && arg <= 15) {
                    line(std::string(b == SET_VISUAL ? "visual " : "priority ") + std::to_string(arg) + "  // " +
                        (b == SET_VISUAL ? COLOURS[static_cast<std::size_t>(arg)] : priorityNote(arg)));
                } else if (b == SET_PEN && (arg & ~PEN_BITS) == 0) {
                    line("pen " + std::to_string(arg & PEN_SIZE) +
                        ((arg & PEN_RECTANGLE) != 0 ? " rectangle" : " circle") +
                        ((arg & PEN_SPLATTER) != 0 ? " splatter" : " solid"));
                } else {
                    raw(at, at + 2);
                }
                // Data bytes that follow the argument belong to no command; the next pass lists
                // them as a run of bytes.
                at += 2;
                break;
            }
            case VISUAL_OFF:
                line("visual off");
                at++;
                break;
            case PRIORITY_OFF:
                line("priority off");
                at++;
                break;
            case PICTURE_END:
                line("end");
                // What follows the end is never drawn.
                raw(at + 1, size);
                at = size;
                break;
            default: {
                const std::size_t end = dataEnd();
                std::string text;
                // A command is listed wholly in words or wholly as bytes: one bad argument sends
                // the command byte and all its data to raw().
                if (words(b, bytes.subspan(at + 1, end - at - 1), text))
                    line(text);
                else
                    raw(at, end);
                at = end;
                break;
            }
            }
        }
    }
};

}  // namespace

PictureListing listPicture(std::span<const std::uint8_t> picture, std::string_view fileName)
{
    Lister lister;
    lister.bytes = picture;
    // Must come before the summary, which reads the counts that run() leaves behind.
    lister.run();
    PictureListing listing;
    std::string summary = groupedNumber(lister.commands) + " command" + (lister.commands == 1 ? "" : "s") + ", " +
        groupedNumber(picture.size()) + " byte" + (picture.size() == 1 ? "" : "s");
    if (lister.rawLines > 0)
        summary += ", " + groupedNumber(lister.rawLines) + " line" + (lister.rawLines == 1 ? "" : "s") + " of bytes";
    listing.text = listing::headLine(fileName, summary) + lister.body;
    // Bytes after the end command count here too, though they do not affect the drawing.
    listing.damaged = lister.rawLines > 0;
    return listing;
}
