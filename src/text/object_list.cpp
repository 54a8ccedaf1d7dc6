/*
 * Converts an object file to a text listing and back. A file in the usual layout is parsed into a
 * list and printed, then the text is assembled again; the listing is kept only if that gives back
 * the same bytes, otherwise the whole file is listed as plain bytes. The two directions therefore
 * depend on each other: a change to the text one writes must be matched in what the other reads.
 * Assembling collects problems line by line and yields bytes only when there are none.
 */
#include "text/object_list.h"

#include <algorithm>
#include <map>
#include <optional>

#include "common/bytes.h"

namespace {

constexpr std::size_t HEADER = 3;
constexpr std::size_t ENTRY = 3;

std::string plural(std::size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

// The fallback for a file the object lines can't reproduce; such a listing is always marked
// damaged.
ObjectListing asBytes(std::span<const std::uint8_t> file, std::string_view fileName)
{
    std::string body;
    const std::size_t lines = listing::appendBytesLines(body, file);
    ObjectListing listing;
    listing.text = listing::headLine(fileName,
                       plural(file.size(), "byte") + " as they stand, " + plural(lines, "line") + " of bytes") +
        body;
    listing.damaged = true;
    return listing;
}

// The list the file holds in the usual layout, and the bytes after its
// names; none when it is laid out otherwise.
std::optional<ObjectList> listIn(std::span<const std::uint8_t> file, std::size_t& end)
{
    if (file.size() < HEADER)
        return std::nullopt;
    // The file holds no object count: it follows from the table's size. A table of 6 bytes means
    // two objects, with the first name at byte 9.
    const std::size_t table = le16(file, 0);
    if (table % ENTRY != 0 || HEADER + table > file.size())
        return std::nullopt;
    ObjectList list;
    list.animated = file[2];
    // Repeated offsets map to the first object that had them, so sameAs always leads to an entry
    // with its own name, never to another link.
    std::map<std::size_t, int> firstWith;  // a name's offset: the first object with it
    end = HEADER + table;
    for (std::size_t n = 0; n < table / ENTRY; n++) {
        const std::size_t at = HEADER + ENTRY * n;
        ObjectEntry entry;
        entry.room = file[at + 2];
        // Stored offsets count from the end of the three-byte header, not from the start of the
        // file.
        const std::size_t name = HEADER + le16(file, at);
        const auto found = firstWith.find(name);
        if (found != firstWith.end()) {
            entry.sameAs = found->second;
        } else {
            // The usual layout: each new name where the last one ended.
            if (name != end)
                return std::nullopt;
            const auto nul = std::find(file.begin() + static_cast<long>(name), file.end(), 0);
            if (nul == file.end())
                return std::nullopt;
            entry.name.assign(file.begin() + static_cast<long>(name), nul);
            // One past the zero byte: where the next new name must start, and after the last
            // object where the leftover bytes begin.
            end = static_cast<std::size_t>(nul - file.begin()) + 1;
            firstWith[name] = static_cast<int>(n);
        }
        list.objects.push_back(std::move(entry));
    }
    return list;
}

}  // namespace

// Names are appended in object order, each new one right after the last, which is the layout
// listIn accepts.
std::vector<std::uint8_t> writeObjectList(const ObjectList& list)
{
    const std::size_t table = ENTRY * list.objects.size();
    std::vector<std::uint8_t> out(HEADER + table, 0);
    putLe16(out.data(), static_cast<unsigned>(table));
    out[2] = static_cast<std::uint8_t>(list.animated);
    std::vector<std::size_t> nameAt(list.objects.size(), 0);
    for (std::size_t n = 0; n < list.objects.size(); n++) {
        const ObjectEntry& entry = list.objects[n];
        // Only a link to an earlier object is followed, because its offset is already known; with
        // any other link the entry's own name is written.
        if (entry.sameAs >= 0 && static_cast<std::size_t>(entry.sameAs) < n) {
            nameAt[n] = nameAt[static_cast<std::size_t>(entry.sameAs)];
        } else {
            // With two objects the table takes 6 bytes, so the first name gets offset 6; if it is
            // "axe", its four bytes with the zero put the next at 10.
            nameAt[n] = out.size() - HEADER;
            out.insert(out.end(), entry.name.begin(), entry.name.end());
            out.push_back(0);
        }
        putLe16(out.data() + HEADER + ENTRY * n, static_cast<unsigned>(nameAt[n]));
        out[HEADER + ENTRY * n + 2] = static_cast<std::uint8_t>(entry.room);
    }
    return out;
}

// Gives the object listing only when it is proved to assemble back to the file; damaged is set
// when bytes are left after the names.
ObjectListing listObjects(std::span<const std::uint8_t> file, std::string_view fileName)
{
    std::size_t end = 0;
    const std::optional<ObjectList> list = listIn(file, end);
    if (!list)
        return asBytes(file, fileName);
    std::string body = "animated " + std::to_string(list->animated) + "\n";
    for (std::size_t n = 0; n < list->objects.size(); n++) {
        const ObjectEntry& entry = list->objects[n];
        body += std::to_string(n) + " " + std::to_string(entry.room) + " ";
        if (entry.sameAs >= 0) {
            body += "same as " + std::to_string(entry.sameAs);
        } else {
            body += '"';
            listing::appendEscaped(body, {reinterpret_cast<const std::uint8_t*>(entry.name.data()), entry.name.size()});
            body += '"';
        }
        body += '\n';
    }
    const std::size_t rawLines = listing::appendBytesLines(body, file.subspan(end));
    std::string summary = plural(list->objects.size(), "object") + ", " + std::to_string(list->animated) +
        " animated, " + plural(file.size(), "byte");
    if (rawLines > 0)
        summary += ", " + plural(rawLines, "line") + " of bytes";
    ObjectListing listing;
    listing.text = listing::headLine(fileName, summary) + body;
    listing.damaged = rawLines > 0;
    // The round trip catches what the layout test lets through. A well-formed list of more than
    // 65,535 bytes, for example, is refused by the assembler and so falls back to bytes lines,
    // which have no such limit.
    const AssembledObjects back = assembleObjects(listing.text);
    if (!back.problems.empty() || back.bytes.size() != file.size() ||
        !std::equal(back.bytes.begin(), back.bytes.end(), file.begin()))
        return asBytes(file, fileName);
    return listing;
}

// Goes by the head line alone: either the file name is one of the two known ones, or the summary
// has the wording that listObjects writes.
bool isObjectListing(std::string_view listing)
{
    const std::optional<listing::Head> head = listing::readHead(listing);
    if (!head)
        return false;
    if (head->name == "OBJECT.NEW" || head->name == "OBJECT")
        return true;
    const std::size_t objects = head->summary.find(" object");
    return objects != std::string_view::npos && head->summary.find(" animated, ") != std::string_view::npos;
}

AssembledObjects assembleObjects(std::string_view text)
{
    AssembledObjects out;
    ObjectList list;
    bool header = false;
    std::vector<std::uint8_t> after;  // bytes lines: after the names
    // Stays true while only bytes lines are seen, blank and comment lines aside; the result is
    // then those bytes as they stand, with no animated line needed.
    bool bytesOnly = true;
    int firstLine = 0;  // of the first object or the animated line
    int lastLine = 1;
    listing::forEachLine(text, [&](std::string_view line, int number) {
        lastLine = number;
        const std::vector<std::string_view> words = listing::wordsOf(listing::withoutComment(line));
        // Records the problem but does not stop the walk, so one run can report problems on
        // several lines.
        auto fail = [&](const std::string& reason) { out.problems.push_back({number, reason}); };
        if (words.empty())
            return;
        if (words[0] == "bytes") {
            std::string reason;
            if (!listing::readBytesWords(std::span(words).subspan(1), after, reason))
                fail(reason);
            return;
        }
        bytesOnly = false;
        firstLine = firstLine == 0 ? number : firstLine;
        // The leftover bytes are appended after all the names, so a bytes line between objects
        // could not keep its place.
        if (!after.empty()) {
            fail("the bytes lines come after the objects");
            return;
        }
        int value = 0;
        if (words[0] == "animated") {
            if (words.size() != 2 || !listing::smallNumber(words[1], value) || value > 255) {
                fail("expected animated and a number 0 to 255");
                return;
            }
            list.animated = value;
            header = true;
            return;
        }
        if (!listing::smallNumber(words[0], value)) {
            fail("unknown line \"" + std::string(words[0]) + "\"");
            return;
        }
        // Numbers must run 0, 1, 2 without gaps; this also makes value the count of objects so
        // far, which the same-as check below relies on.
        if (value != static_cast<int>(list.objects.size())) {
            fail("object " + std::to_string(value) + " where object " + std::to_string(list.objects.size()) +
                " comes next");
            return;
        }
        ObjectEntry entry;
        if (words.size() < 3 || !listing::smallNumber(words[1], entry.room) || entry.room > 255) {
            fail("expected an object's number, its room 0 to 255 and its name in quotes");
            return;
        }
        if (words[2] == "same" && words.size() == 5 && words[3] == "as") {
            int other = 0;
            if (!listing::smallNumber(words[4], other) || other >= value) {
                fail("an object's name is the same as an earlier one's: same as 0 to " + std::to_string(value - 1));
                return;
            }
            // A link to a link is replaced by its target: if object 2 is the same as 1 and 1 the
            // same as 0, object 2 is stored as the same as 0.
            if (list.objects[static_cast<std::size_t>(other)].sameAs >= 0)
                other = list.objects[static_cast<std::size_t>(other)].sameAs;
            entry.sameAs = other;
        } else {
            // The name is read from the whole line, not from the words, since it may contain
            // spaces.
            std::size_t at = line.find('"');
            std::string reason;
            std::string typed;
            if (at == std::string_view::npos || !listing::readQuoted(line, at, entry.name, reason, &typed)) {
                fail(at == std::string_view::npos ? "expected the object's name in quotes" : reason);
                return;
            }
            // After the closing quote only a comment may follow.
            if (!listing::wordsOf(listing::withoutComment(line.substr(at))).empty()) {
                fail("unexpected words after the object's name");
                return;
            }
            if (!typed.empty())
                out.warnings.push_back({number, typed});
        }
        list.objects.push_back(std::move(entry));
    });
    if (!out.problems.empty())
        return out;
    if (bytesOnly) {
        out.bytes = std::move(after);
        return out;
    }
    // Reported at the first line that isn't blank, comment or bytes, as there is no animated line
    // to point to.
    if (!header) {
        out.problems.push_back({firstLine, "the listing says its limit of animated objects: animated N"});
        return out;
    }
    out.bytes = writeObjectList(list);
    out.bytes.insert(out.bytes.end(), after.begin(), after.end());
    // The limit covers the whole file, leftover bytes included, and so keeps each name's offset
    // within its two bytes.
    if (out.bytes.size() > 65535) {
        out.problems.push_back({lastLine, "the object file would be more than 65,535 bytes"});
        out.bytes.clear();
    }
    return out;
}
