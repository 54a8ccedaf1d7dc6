// A LOGIC file as readable text: its code as nested if/else blocks of named
// commands, and its messages. The decoder reads the instructions; this
// writes them. An if whose block ends with a jump over the code that
// follows it is how a compiler writes else.
#include "logic/logic_listing.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "common/bytes.h"
#include "listing/listing_text.h"
#include "logic/logic_commands.h"
#include "logic/logic_decoder.h"
#include "logic/logic_messages.h"

namespace {

std::string hexByte(std::uint8_t b)
{
    char text[4];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

std::string hexBytes(std::span<const std::uint8_t> bytes, std::size_t from, std::size_t to)
{
    std::string text;
    for (std::size_t i = from; i < to; i++) {
        if (i > from)
            text += ' ';
        text += hexByte(bytes[i]);
    }
    return text;
}

// A code address, counted from the first byte of the code.
std::string address(long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s0x%04llX", value < 0 ? "-" : "", value < 0 ? -value : value);
    return text;
}

// A message's text in quotes.
void appendQuoted(std::string& text, std::span<const std::uint8_t> bytes)
{
    text += '"';
    listing::appendEscaped(text, bytes);
    text += '"';
}

// Writes instructions as the lines of the listing.
class Writer {
public:
    Writer(std::span<const std::uint8_t> logic, const Messages& messages)
        : logic_(logic)
        , messages_(messages)
        , quotable_(static_cast<std::size_t>(messages.count) + 1, false)
    {
        // A message is quoted only where no lower number has its text, so
        // that each quoted text names one message.
        std::set<std::span<const std::uint8_t>, decltype(&lessBytes)> seen(&lessBytes);
        for (int k = 1; k <= messages.count; k++) {
            std::span<const std::uint8_t> text;
            bool unterminated = false;
            if (messages.text(k, text, unterminated))
                quotable_[static_cast<std::size_t>(k)] = seen.insert(text).second;
        }
    }

    // The line of the instruction at pos, read within end (not for a jump,
    // whose line needs the labels).
    void line(std::string& text, long long pos, long long end)
    {
        const Instruction ins = decodeInstruction(logic_, pos, end, &conditions_);
        switch (ins.kind) {
        case Instruction::COMMAND: {
            const LogicCommand& command = ACTION_COMMANDS[ins.opcode];
            text.append(command.name).append("(");
            appendArguments(text, command.args, ins.args);
            text.append(");");
            break;
        }
        case Instruction::IF:
            text.append("if (");
            appendConditions(text);
            text.append(") {");
            break;
        case Instruction::UNKNOWN_BYTE:
            text.append("// unknown byte ").append(hexByte(ins.opcode));
            break;
        case Instruction::UNKNOWN_TEST:
            text.append("// unknown test byte ")
                .append(hexByte(ins.opcode))
                .append(": ")
                .append(hexBytes(logic_, static_cast<std::size_t>(ins.start), static_cast<std::size_t>(ins.next)));
            break;
        case Instruction::CUT:
            text.append("// cut: ")
                .append(hexBytes(logic_, static_cast<std::size_t>(ins.start), static_cast<std::size_t>(ins.next)));
            break;
        case Instruction::JUMP_TO:
            break;
        }
    }

private:
    std::uint8_t at(long long pos) const { return logic_[static_cast<std::size_t>(pos)]; }

    static bool lessBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }

    void appendArgument(std::string& text, char type, std::uint8_t value) const
    {
        if (type == 'm' && value < quotable_.size() && quotable_[value]) {
            std::span<const std::uint8_t> message;
            bool unterminated = false;
            if (messages_.text(value, message, unterminated)) {
                appendQuoted(text, message);
                return;
            }
        }
        if (type != 'n')
            text += type;
        text += std::to_string(value);
    }

    void appendArguments(std::string& text, const char* types, long long pos) const
    {
        for (const char* type = types; *type != '\0'; type++, pos++) {
            if (type != types)
                text += ", ";
            appendArgument(text, *type, at(pos));
        }
    }

    // Tests joined by &&, or-groups in brackets with their tests joined by ||.
    void appendConditions(std::string& text) const
    {
        bool first = true;
        bool inGroup = false;
        bool groupHasTest = false;
        for (const Condition& condition : conditions_) {
            switch (condition.kind) {
            case Condition::GROUP_OPEN:
                text += first ? "(" : " && (";
                first = false;
                inGroup = true;
                groupHasTest = false;
                break;
            case Condition::GROUP_CLOSE:
                text += ")";
                inGroup = false;
                break;
            case Condition::TEST:
                if (inGroup) {
                    text += groupHasTest ? " || " : "";
                    groupHasTest = true;
                } else {
                    text += first ? "" : " && ";
                    first = false;
                }
                if (condition.negated)
                    text += '!';
                appendTest(text, condition);
                break;
            }
        }
    }

    void appendTest(std::string& text, const Condition& test) const
    {
        if (test.opcode == SAID) {
            text += "said(";
            const int words = at(test.args);
            for (int w = 0; w < words; w++) {
                if (w > 0)
                    text += ", ";
                text += std::to_string(le16(logic_, static_cast<std::size_t>(test.args + 1 + 2LL * w)));
            }
            text += ")";
            return;
        }
        const LogicCommand& command = TEST_COMMANDS[test.opcode];
        text.append(command.name).append("(");
        appendArguments(text, command.args, test.args);
        text += ")";
    }

    std::span<const std::uint8_t> logic_;
    const Messages& messages_;
    std::vector<bool> quotable_;  // per message number
    std::vector<Condition> conditions_;
};

// Whether walking the instructions of one level from pos, each if's block
// skipped whole, reaches target exactly within end, no if's block running
// past it.
bool reaches(std::span<const std::uint8_t> logic, long long pos, long long target, long long end)
{
    while (pos < target) {
        Instruction ins = decodeInstruction(logic, pos, end);
        if (ins.kind == Instruction::IF) {
            if (ins.blockEnd > target)
                return false;
            pos = ins.blockEnd;
        } else {
            pos = ins.next;
        }
    }
    return pos == target;
}

// One line of the listing. An instruction's text is made again when the
// line is written, rather than kept: a message may be listed in thousands
// of lines, and only the line being written is ever held.
struct Line {
    int depth = 0;
    enum Kind { TEXT, INSTRUCTION, JUMP, ELSE_JUMP } kind = TEXT;  // ELSE_JUMP: taken as else, not listed
    std::size_t textStart = 0;                                     // a TEXT line's text in the walk's text buffer
    std::size_t textLength = 0;
    long long start = -1;  // the instruction it lists, for a label before it
    long long end = 0;     // an INSTRUCTION's block end, as it was read
    long long target = 0;  // a JUMP's target
};

// Where the listing goes: whole into text, or in pieces to write, which
// takes each piece once text has grown past a small buffer and answers
// whether the listing is to go on.
struct Output {
    std::string& text;
    const ListingWriter& write;
    bool stopped = false;

    void flush(bool last)
    {
        constexpr std::size_t PIECE = 65536;
        if (!write || stopped || (!last && text.size() < PIECE))
            return;
        stopped = !write(text);
        text.clear();
    }
};

// A block being listed, a level of the walk. Its end is also where the
// else rule looks (F) for the ifs that stand in it.
struct Frame {
    long long pos;
    long long end;
    int depth;
    enum Kind { TOP, IF_BLOCK, ELSE_BLOCK } kind;
    long long cutBy = 0;  // an if's block ran this far past its end
    // The line of this level's last instruction when that is a jump; -1
    // when it is anything else, an if (with its block and any else block)
    // included: the instructions inside those belong to the if alone.
    std::ptrdiff_t lastJump = -1;
};

}  // namespace

LogicListing listLogic(
    std::span<const std::uint8_t> logic, std::string_view fileName, std::string_view key, const ListingWriter& write)
{
    LogicListing listing;
    Output out{listing.text, write};
    const long long size = static_cast<long long>(logic.size());
    if (size < 2) {
        listing.text = listing::headLine(fileName, "no code (a file of " + std::to_string(size) + " bytes)");
        listing.damaged = true;
        out.flush(true);
        listing.stopped = out.stopped;
        return listing;
    }
    const long long codeLength = le16(logic, 0);
    const long long codeEnd = std::min(size, 2 + codeLength);
    const bool cut = 2 + codeLength > size;
    const Messages messages = readMessages(logic, cut, key);

    // Listings run to about ten times the size of the code.
    listing.text.reserve(write ? 65536 + 256 : static_cast<std::size_t>(16 * size + 256));
    std::string summary = std::to_string(codeLength) + " bytes of code, " + std::to_string(messages.count) +
        " messages (" + (messages.enciphered ? "enciphered" : "plain") + ")";
    if (cut) {
        summary += ", code cut at " + std::to_string(size - 2) + " of " + std::to_string(codeLength) + " bytes";
        listing.damaged = true;
    }
    listing.text += listing::headLine(fileName, summary);

    // The walk, with a stack of the blocks open instead of recursion.
    // The texts of the lines that list no instruction, one after the other
    // in one buffer.
    std::vector<Line> lines;
    std::string texts;
    std::vector<Frame> frames = {{2, codeEnd, 0, Frame::TOP}};
    auto add = [&](int depth, std::string_view text) {
        lines.push_back({depth, Line::TEXT, texts.size(), text.size()});
        texts += text;
    };
    auto addInstruction = [&](int depth, const Instruction& ins, long long end) {
        lines.push_back({depth, Line::INSTRUCTION, 0, 0, ins.start, end});
    };
    // One walk serves the listing and the else rule: a block's lines are
    // listed as it is walked, and when it is done, its last instruction
    // decides whether the if takes an else; the jump taken as else is then
    // marked as not listed.
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.pos >= frame.end) {
            Frame done = frame;
            frames.pop_back();
            if (done.kind == Frame::TOP)
                break;
            Frame& parent = frames.back();
            parent.lastJump = -1;  // the if, with its blocks, is the parent's last instruction
            const int depth = done.depth - 1;
            // Else: the block, whole, ends with a jump forward over the
            // instructions of the parent's level, to one of them or to its end.
            if (done.kind == Frame::IF_BLOCK && done.cutBy == 0 && done.lastJump >= 0) {
                Line& jump = lines[static_cast<std::size_t>(done.lastJump)];
                const long long target = jump.target;
                if (target >= done.end && target <= parent.end && reaches(logic, done.end, target, parent.end)) {
                    jump.kind = Line::ELSE_JUMP;
                    parent.pos = target;
                    add(depth, "} else {");
                    frames.push_back({done.end, target, done.depth, Frame::ELSE_BLOCK});
                    continue;
                }
            }
            parent.pos = done.end;
            add(depth, "}");
            if (done.cutBy > 0) {
                add(depth, "// block cut: it ran " + std::to_string(done.cutBy) + " bytes past its end");
                listing.damaged = true;
            }
            continue;
        }
        Instruction ins = decodeInstruction(logic, frame.pos, frame.end);
        listing.spans.push_back({ins.start, ins.next});
        frame.lastJump = -1;
        switch (ins.kind) {
        case Instruction::COMMAND:
            addInstruction(frame.depth, ins, frame.end);
            frame.pos = ins.next;
            break;
        case Instruction::JUMP_TO:
            frame.lastJump = static_cast<std::ptrdiff_t>(lines.size());
            lines.push_back({frame.depth, Line::JUMP, 0, 0, ins.start, 0, ins.target});
            frame.pos = ins.next;
            break;
        case Instruction::UNKNOWN_BYTE:
        case Instruction::UNKNOWN_TEST:
            addInstruction(frame.depth, ins, frame.end);
            listing.damaged = true;
            frame.pos = ins.next;
            break;
        case Instruction::CUT:
            addInstruction(frame.depth, ins, frame.end);
            listing.damaged = true;
            frame.pos = frame.end;  // the walk goes on after the block
            break;
        case Instruction::IF: {
            addInstruction(frame.depth, ins, frame.end);
            // The parent goes on when the block, and any else block, is done.
            const long long blockEnd = std::min(ins.blockEnd, frame.end);
            Frame block{ins.next, blockEnd, frame.depth + 1, Frame::IF_BLOCK};
            block.cutBy = ins.blockEnd - blockEnd;
            frames.push_back(block);
            break;
        }
        }
    }

    // Labels, numbered in the order of their targets: the start of a listed
    // instruction, or the end of the code.
    // Per code address (0 up to the end of the code): whether a listed
    // instruction starts there, then its label's number.
    std::vector<int> labels(static_cast<std::size_t>(codeEnd + 1), 0);
    std::vector<bool> starts(static_cast<std::size_t>(codeEnd + 1), false);
    for (const Line& line : lines)
        if (line.start >= 0 && line.kind != Line::ELSE_JUMP)
            starts[static_cast<std::size_t>(line.start)] = true;
    auto labelled = [&](long long target) {
        return target >= 0 && target <= codeEnd && (target == codeEnd || starts[static_cast<std::size_t>(target)]);
    };
    for (const Line& line : lines)
        if (line.kind == Line::JUMP && labelled(line.target))
            labels[static_cast<std::size_t>(line.target)] = -1;
    int number = 0;
    for (int& label : labels)
        if (label != 0)
            label = ++number;

    Writer writer(logic, messages);
    std::string lineText;
    for (const Line& line : lines) {
        if (out.stopped)
            break;
        if (line.kind == Line::ELSE_JUMP)
            continue;
        if (line.start >= 0 && labels[static_cast<std::size_t>(line.start)] != 0)
            listing.text.append("Label")
                .append(std::to_string(labels[static_cast<std::size_t>(line.start)]))
                .append(":\n");
        listing.text.append(static_cast<std::size_t>(2 * line.depth), ' ');
        switch (line.kind) {
        case Line::JUMP:
            if (labelled(line.target))
                listing.text.append("goto(Label")
                    .append(std::to_string(labels[static_cast<std::size_t>(line.target)]))
                    .append(");");
            else
                listing.text.append("goto(")
                    .append(address(line.target - 2))
                    .append(");  // no instruction starts there");
            break;
        case Line::INSTRUCTION:
            lineText.clear();
            writer.line(lineText, line.start, line.end);
            listing.text += lineText;
            break;
        case Line::TEXT:
            listing.text.append(texts, line.textStart, line.textLength);
            break;
        case Line::ELSE_JUMP:
            break;
        }
        listing.text += '\n';
        out.flush(false);
    }
    if (labels[static_cast<std::size_t>(codeEnd)] != 0)
        listing.text.append("Label").append(std::to_string(labels[static_cast<std::size_t>(codeEnd)])).append(":\n");

    listing.text += "\n";
    for (int k = 1; k <= messages.count && !out.stopped; k++) {
        long long first = messages.start(k);
        if (first < 0)
            continue;
        std::span<const std::uint8_t> text;
        bool unterminated = false;
        if (!messages.text(k, text, unterminated)) {
            listing.text += "#message " + std::to_string(k) + "  // points past the end\n";
            continue;
        }
        listing.text += "#message " + std::to_string(k) + " ";
        appendQuoted(listing.text, text);
        listing.text += unterminated ? "  // unterminated\n" : "\n";
        out.flush(false);
    }
    out.flush(true);
    listing.stopped = out.stopped;
    return listing;
}
