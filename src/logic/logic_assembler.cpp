// A logic listing assembled back into a LOGIC file.
//
// The listing is read as free-form tokens by a reader that goes one token
// at a time, so that a problem is met where it stands; the code is written
// as it is read, with the blocks open kept on a stack instead of recursion,
// and what needs the whole listing (jump targets, block lengths, message
// numbers) is put in place once it is read.
#include "logic/logic_assembler.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>

#include "listing/listing_text.h"
#include "logic/logic_commands.h"
#include "logic/logic_decoder.h"
#include "logic/logic_messages.h"
#include "text/text_cipher.h"

using listing::hexByte;
using listing::hexValue;
using listing::isDigit;
using listing::isLetter;

namespace {

constexpr long long MOST = 1LL << 40;  // numbers are kept up to here, which no range reaches
constexpr std::size_t LONGEST_LOGIC = 65535;

// A token is small and copied freely: the bytes a quoted text stands for,
// and a problem's reason, are kept by the lexer, the token says where.
struct Token {
    enum Kind { END, NAME, NUMBER, TEXT, MESSAGE, PUNCT, PROBLEM } kind = END;
    std::string_view source;  // as written
    std::size_t text = 0;     // a TEXT's bytes, a PROBLEM's reason: the lexer's text of that number
    long long number = 0;     // a NUMBER's value
    int line = 0;
};

// The tokens of one byte.
const std::array<bool, 256> PUNCTUATION = [] {
    std::array<bool, 256> punctuation{};
    for (char c : {'(', ')', '{', '}', ';', ',', ':', '!', '-'})
        punctuation[static_cast<unsigned char>(c)] = true;
    return punctuation;
}();

// The bytes that go on a name after its first: letters, digits, _ and ".".
const std::array<bool, 256> IN_NAME = [] {
    std::array<bool, 256> in{};
    for (int c = 0; c < 256; c++)
        in[static_cast<std::size_t>(c)] = isLetter(static_cast<char>(c)) || isDigit(static_cast<char>(c)) || c == '.';
    return in;
}();
// A text as the listing writes it between its quotes.
std::string shown(const std::string& bytes)
{
    std::string out;
    listing::appendEscaped(out, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    return out;
}

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// What the head line says: whether the text is enciphered, the least message
// count, and a problem of line 1.
struct Head {
    bool enciphered = false;
    long long count = 0;
    std::string problem;
};

Head readHead(std::string_view listing)
{
    Head head;
    const std::optional<listing::Head> line = listing::readHead(listing);
    if (!line)
        return head;
    const std::string_view summary = line->summary;
    head.enciphered = summary.find("messages (enciphered)") != std::string_view::npos;
    if (summary.find("code cut at ") != std::string_view::npos || startsWith(summary, "no code (a file of ")) {
        head.problem = "a listing of damaged code cannot be assembled";
        return head;
    }
    // "L bytes of code, K messages (...)"
    std::size_t at = 0;
    while (at < summary.size() && isDigit(summary[at]))
        at++;
    if (at == 0 || !startsWith(summary.substr(at), " bytes of code, "))
        return head;
    at += std::string_view(" bytes of code, ").size();
    long long count = 0;
    const std::size_t digits = at;
    for (; at < summary.size() && isDigit(summary[at]); at++)
        count = std::min(MOST, count * 10 + (summary[at] - '0'));
    if (at == digits || !startsWith(summary.substr(at), " messages ("))
        return head;
    head.count = count;
    if (count > 255)
        head.problem = std::to_string(count) + " is out of range 0-255";
    return head;
}

// The listing's tokens, one at a time, with comments and blanks passed over.
class Lexer {
public:
    explicit Lexer(std::string_view in)
        : in_(in)
    {
    }

    // The line of the file's last byte, where an end is reported; counted
    // only when a problem needs it.
    int lastLine() const
    {
        int last = 1 + static_cast<int>(std::count(in_.begin(), in_.end(), '\n'));
        if (!in_.empty() && in_.back() == '\n')
            last--;
        return std::max(last, 1);
    }

    // A TEXT's bytes, a PROBLEM's reason.
    const std::string& text(const Token& t) const { return texts_[t.text]; }

    const Token& peek()
    {
        if (!peeked_) {
            read(token_);
            peeked_ = true;
        }
        return token_;
    }

    Token next()
    {
        peek();
        peeked_ = false;
        return token_;
    }

    // One argument as listings write them: a decimal number (letter 0), or
    // a type letter and decimal digits.
    struct SimpleArgument {
        char letter;
        long long value;
    };

    // The arguments after a "(" when they are all of that form, split by ","
    // and spaces, up to a ")" on the same line: no other blank, comment or
    // token. Then true with them in args, taken with the ")" by
    // takeSimpleArguments(); false leaves them to be read as tokens. Most
    // arguments are such, and this reads them without making tokens.
    bool simpleArguments(std::vector<SimpleArgument>& args)
    {
        args.clear();
        if (peeked_)
            return false;
        const char* const data = in_.data();
        const std::size_t size = in_.size();
        std::size_t at = pos_;
        while (at < size && data[at] == ' ')
            at++;
        while (at < size && data[at] != ')') {
            SimpleArgument arg{'\0', 0};
            if (isLetter(data[at]))
                arg.letter = data[at++];
            const std::size_t digits = at;
            for (; at < size && isDigit(data[at]); at++)
                arg.value = std::min(MOST, arg.value * 10 + (data[at] - '0'));
            if (at == digits)
                return false;
            args.push_back(arg);
            while (at < size && data[at] == ' ')
                at++;
            if (at < size && data[at] == ',') {
                at++;
                while (at < size && data[at] == ' ')
                    at++;
                if (at < size && data[at] == ')')
                    return false;
            } else if (at < size && data[at] != ')') {
                return false;
            }
        }
        if (at >= size)
            return false;
        simpleEnd_ = at + 1;
        return true;
    }

    void takeSimpleArguments() { pos_ = simpleEnd_; }

private:
    // Makes t the problem; returns nothing, so that "return problem(t, ...)"
    // ends the reading of a token.
    void problem(Token& t, std::string reason)
    {
        t.kind = Token::PROBLEM;
        t.text = texts_.size();
        texts_.push_back(std::move(reason));
        t.line = line_;
        pos_ = in_.size();  // nothing is read after a problem
    }

    // Reads the next token into t, which a caller keeps: a token is read
    // in place, not copied out.
    void read(Token& t)
    {
        // The common tokens, punctuation and names, are read here; blanks
        // other than spaces, comments and every other token out of line.
        const char* const data = in_.data();
        const std::size_t size = in_.size();
        std::size_t at = pos_;
        while (true) {
            while (at < size && data[at] == ' ')
                at++;
            if (at < size && data[at] == '\n') {
                line_++;
                at++;
                lineHasToken_ = false;
                lineIsMessage_ = false;
                continue;
            }
            if (at < size && (data[at] == '\t' || data[at] == '\r' || data[at] == '/')) {
                pos_ = at;
                if (!skipOther(t))
                    return;
                at = pos_;
                if (at < size && (data[at] == '\t' || data[at] == '\r' || data[at] == '\n' || data[at] == ' '))
                    continue;
            }
            break;
        }
        t.line = line_;
        t.text = 0;
        t.number = 0;
        if (at >= size) {
            pos_ = at;
            t.kind = Token::END;
            t.source = {};
            return;
        }
        const auto c = static_cast<unsigned char>(data[at]);
        if (PUNCTUATION[c]) {
            lineHasToken_ = true;
            t.kind = Token::PUNCT;
            t.source = {data + at, 1};
            pos_ = at + 1;
            return;
        }
        if (isLetter(static_cast<char>(c))) {
            lineHasToken_ = true;
            const std::size_t start = at;
            while (at < size && IN_NAME[static_cast<unsigned char>(data[at])])
                at++;
            t.kind = Token::NAME;
            t.source = {data + start, at - start};
            pos_ = at;
            return;
        }
        pos_ = at;
        readOther(t);
    }

    // Tabs, carriage returns and comments from pos_; false when a comment
    // marks damage (t is then the problem). A "/" that starts no comment is
    // left for the token reader.
    bool skipOther(Token& t)
    {
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '\t' || c == '\r') {
                pos_++;
            } else if (c == '/' && pos_ + 1 < in_.size() && in_[pos_ + 1] == '/') {
                std::size_t end = in_.find('\n', pos_);
                end = end == std::string_view::npos ? in_.size() : end;
                std::string_view comment = in_.substr(pos_, end - pos_);
                comment = comment.substr(0, comment.find_last_not_of(" \t\r") + 1);
                if (damaged(comment)) {
                    problem(t, "a listing of damaged code cannot be assembled");
                    return false;
                }
                pos_ = end;
            } else {
                break;
            }
        }
        return true;
    }

    // Numbers, quoted texts, #message, && and ||, and what is out of place.
    void readOther(Token& t)
    {
        const bool first = !lineHasToken_;
        lineHasToken_ = true;
        const std::size_t start = pos_;
        const char c = in_[pos_];
        const auto b = static_cast<unsigned char>(c);
        if (isDigit(c)) {
            t.kind = Token::NUMBER;
            if (c == '0' && pos_ + 1 < in_.size() && (in_[pos_ + 1] == 'x' || in_[pos_ + 1] == 'X')) {
                pos_ += 2;
                const std::size_t digits = pos_;
                for (; pos_ < in_.size() && hexValue(in_[pos_]) >= 0; pos_++)
                    t.number = std::min(MOST, t.number * 16 + hexValue(in_[pos_]));
                if (pos_ == digits)
                    return problem(t, "expected hex digits after " + std::string(in_.substr(start, 2)));
            } else {
                for (; pos_ < in_.size() && isDigit(in_[pos_]); pos_++)
                    t.number = std::min(MOST, t.number * 10 + (in_[pos_] - '0'));
            }
        } else if (c == '"') {
            return quoted(t);
        } else if (c == '#') {
            const std::string_view word = "#message";
            if (in_.substr(pos_, word.size()) != word ||
                (pos_ + word.size() < in_.size() &&
                    (isLetter(in_[pos_ + word.size()]) || isDigit(in_[pos_ + word.size()]))))
                return problem(t, "unexpected \"#\"");
            pos_ += word.size();
            t.kind = Token::MESSAGE;
            lineIsMessage_ = first;
        } else if ((c == '&' || c == '|') && pos_ + 1 < in_.size() && in_[pos_ + 1] == c) {
            pos_ += 2;
            t.kind = Token::PUNCT;
        } else if (b < 0x20 || b >= 0x7F) {
            return problem(t, "unexpected byte " + hexByte(b));
        } else {
            return problem(t, "unexpected \"" + std::string(1, c) + "\"");
        }
        t.source = in_.substr(start, pos_ - start);
    }

    // A comment that marks damage: one alone on its line that the listing
    // writes for damaged code, or that of a message that is not whole.
    bool damaged(std::string_view comment) const
    {
        if (!lineHasToken_)
            for (std::string_view start : {"// cut: ", "// block cut: ", "// unknown byte ", "// unknown test byte "})
                if (startsWith(comment, start))
                    return true;
        return lineIsMessage_ && (comment == "// unterminated" || comment == "// points past the end");
    }

    void quoted(Token& t)
    {
        const std::size_t start = pos_;
        t.kind = Token::TEXT;
        t.text = texts_.size();
        std::string reason;
        std::string typed;
        if (!listing::readQuoted(in_, pos_, texts_.emplace_back(), reason, &typed))
            return problem(t, std::move(reason));
        if (!typed.empty())
            warnings_.push_back({line_, std::move(typed)});
        t.source = in_.substr(start, pos_ - start);
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::size_t simpleEnd_ = 0;  // after the ")" of the simple arguments found last
    int line_ = 1;
    bool lineHasToken_ = false;
    bool lineIsMessage_ = false;
    bool peeked_ = false;
    Token token_;
    std::vector<std::string> texts_;

public:
    std::vector<listing::Problem> warnings_;  // a line each, of what is read on
};

// A problem found once the listing is read: the lowest line wins, and on
// one line the order of kind.
struct Late {
    enum Kind { LABEL, MESSAGE, BLOCK, JUMP, LOGIC } kind;
    int line;
    std::string reason;
};

struct Goto {
    std::size_t at;  // where its offset goes in the code
    int line;
    std::string label;  // empty: a raw address
    long long address = 0;
};

struct QuotedMessage {
    std::size_t at;  // where its number goes in the code
    int line;
    std::size_t text;  // the lexer's text of that number
};

struct Frame {
    enum Kind { TOP, IF_BLOCK, ELSE_BLOCK } kind;
    std::size_t lengthAt = 0;    // an if's block length, an else's jump offset
    std::size_t blockStart = 0;  // where the block's code begins
    int line = 0;                // of the if, of the else
};

struct Failure {
    int line;
    std::string reason;
};

// A table's names, for looking a command or a test up once per one read:
// open addressing over NAME_SLOTS slots on a hash of the name's bytes, each slot with the lengths of the name and of
// its argument types at hand. Costs a few compares where a general hash map hashes and compares through the library,
// and a scan of the table measures each name it passes.
struct NamedCommand {
    std::string_view name;
    std::string_view args;
    int op = -1;  // -1: a free slot
};

constexpr std::size_t NAME_SLOTS = 512;  // 2^9, the top 9 bits of the hash; over twice the 183 action names

// FNV-1a over the bytes, its top bits as the slot: the names differ mostly
// in their last bytes, which the top bits take in best.
std::size_t nameHash(std::string_view name)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return static_cast<std::size_t>(hash >> 55);
}

template <std::size_t N> const std::array<NamedCommand, NAME_SLOTS>& namesOf(const std::array<LogicCommand, N>& table)
{
    static_assert(2 * N < NAME_SLOTS);
    static const std::array<NamedCommand, NAME_SLOTS> slots = [&] {
        std::array<NamedCommand, NAME_SLOTS> made{};
        for (std::size_t op = 0; op < N; op++) {
            std::size_t at = nameHash(table[op].name);
            while (made[at].op >= 0)
                at = (at + 1) % NAME_SLOTS;
            made[at] = {table[op].name, table[op].args, static_cast<int>(op)};
        }
        return made;
    }();
    return slots;
}

// The command of the name, or nullptr; of two with one name, the lower.
const NamedCommand* findName(const std::array<NamedCommand, NAME_SLOTS>& slots, std::string_view name)
{
    for (std::size_t at = nameHash(name);; at = (at + 1) % NAME_SLOTS) {
        if (slots[at].op < 0)
            return nullptr;
        if (slots[at].name == name)
            return &slots[at];
    }
}

const char* kindOf(char type)
{
    switch (type) {
    case 'n':
        return "a number (0-255)";
    case 'v':
        return "a variable (v0-v255)";
    case 'f':
        return "a flag (f0-f255)";
    case 'm':
        return "a message (m0-m255 or a quoted text)";
    case 'o':
        return "a screen object (o0-o255)";
    case 'i':
        return "an inventory item (i0-i255)";
    case 's':
        return "a string (s0-s255)";
    case 'w':
        return "a word (w0-w255)";
    case 'c':
        return "a controller (c0-c255)";
    default:
        return "a word number (0-65535)";
    }
}

class Assembler {
public:
    Assembler(std::string_view listing, std::string_view key)
        : lexer_(listing)
        , key_(key)
    {
        // A listing runs to about ten times its code.
        code_.reserve(listing.size() / 8 + 16);
    }

    AssembledLogic run(const Head& head)
    {
        AssembledLogic result;
        try {
            statements();
            finish(head, result);
        } catch (const Failure& failure) {
            result = {};
            result.line = failure.line;
            result.reason = failure.reason;
        }
        result.warnings = std::move(lexer_.warnings_);
        return result;
    }

private:
    [[noreturn]] void fail(int line, std::string reason) { throw Failure{line, std::move(reason)}; }

    // The token found where another was expected, as a problem of its line.
    [[noreturn]] void unexpected(const Token& t, const std::string& expected)
    {
        if (t.kind == Token::PROBLEM)
            fail(t.line, lexer_.text(t));
        fail(t.kind == Token::END ? lexer_.lastLine() : t.line, expected);
    }

    static bool is(const Token& t, std::string_view punct) { return t.kind == Token::PUNCT && t.source == punct; }

    static std::string written(const Token& t)
    {
        if (t.kind == Token::END)
            return "the end of the file";
        return "\"" + std::string(t.source) + "\"";
    }

    Token expect(std::string_view punct)
    {
        Token t = lexer_.next();
        if (!is(t, punct))
            unexpected(t, "expected \"" + std::string(punct) + "\"");
        return t;
    }

    void put(std::uint8_t b) { code_.push_back(b); }
    void put16(std::size_t at, unsigned value)
    {
        code_[at] = static_cast<std::uint8_t>(value);
        code_[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }

    // The first instruction with which the logic, with the least message
    // section after it, runs past its longest.
    void noteLength(int line)
    {
        if (lengthLine_ == 0 && 2 + code_.size() + 3 > LONGEST_LOGIC)
            lengthLine_ = line;
    }

    void statements()
    {
        std::vector<Frame> frames = {{Frame::TOP}};
        while (true) {
            const Token& t = lexer_.peek();
            if (t.kind == Token::PROBLEM)
                fail(t.line, lexer_.text(t));
            if (t.kind == Token::END) {
                if (frames.size() > 1)
                    fail(lexer_.lastLine(), "the file ends inside a block");
                return;
            }
            if (t.kind == Token::MESSAGE) {
                message();
                continue;
            }
            if (is(t, "}")) {
                const Token close = lexer_.next();
                if (frames.size() == 1)
                    fail(close.line, "\"}\" without an open block");
                closeBlock(frames);
                continue;
            }
            if (t.kind != Token::NAME)
                unexpected(t, "expected a command, not " + written(t));
            const Token name = lexer_.next();
            if (name.source == "else")
                fail(name.line, "else without an if");
            if (name.source == "if") {
                frames.push_back(ifHead(name));
                continue;
            }
            if (name.source == "goto") {
                jump(name);
                continue;
            }
            const Token& after = lexer_.peek();
            if (is(after, ":")) {
                lexer_.next();
                label(name);
                continue;
            }
            command(name);
        }
    }

    void closeBlock(std::vector<Frame>& frames)
    {
        Frame frame = frames.back();
        frames.pop_back();
        if (frame.kind == Frame::ELSE_BLOCK) {
            const long long distance = static_cast<long long>(code_.size() - (frame.lengthAt + 2));
            if (distance > 32767)
                late_.push_back({Late::JUMP, frame.line, "a jump cannot reach " + std::to_string(distance) + " bytes"});
            put16(frame.lengthAt, static_cast<unsigned>(distance));
            return;
        }
        // An if's block; an else after it is the if's too.
        const Token& after = lexer_.peek();
        const bool withElse = after.kind == Token::NAME && after.source == "else";
        Frame elseBlock{Frame::ELSE_BLOCK};
        if (withElse) {
            const Token word = lexer_.next();
            expect("{");
            put(JUMP);
            elseBlock.lengthAt = code_.size();
            elseBlock.line = word.line;
            put(0);
            put(0);
            noteLength(word.line);
        }
        const std::size_t length = code_.size() - frame.blockStart;
        if (length > 65535)
            late_.push_back({Late::BLOCK, frame.line, "a block is longer than 65535 bytes"});
        put16(frame.lengthAt, static_cast<unsigned>(length));
        if (withElse) {
            elseBlock.blockStart = code_.size();
            frames.push_back(elseBlock);
        }
    }

    void message()
    {
        const Token word = lexer_.next();
        const Token number = lexer_.next();
        if (number.kind != Token::NUMBER)
            unexpected(number, "expected a message number, not " + written(number));
        if (number.number < 1 || number.number > 255)
            fail(number.line, std::to_string(number.number) + " is out of range 1-255");
        const Token text = lexer_.next();
        if (text.kind != Token::TEXT)
            unexpected(text, "expected a quoted text, not " + written(text));
        std::optional<std::string>& slot = messages_[static_cast<std::size_t>(number.number)];
        if (slot)
            fail(word.line, "message " + std::to_string(number.number) + " is given twice");
        slot = lexer_.text(text);
        highestMessage_ = std::max(highestMessage_, static_cast<int>(number.number));
    }

    void label(const Token& name)
    {
        const std::string label(name.source);
        if (!labels_.emplace(label, code_.size()).second)
            fail(name.line, "label " + label + " is defined twice");
    }

    void jump(const Token& word)
    {
        expect("(");
        Token target = lexer_.next();
        Goto jump{0, word.line, {}};
        if (target.kind == Token::NAME) {
            jump.label = target.source;
        } else {
            bool negative = false;
            if (is(target, "-")) {
                negative = true;
                target = lexer_.next();
            }
            if (target.kind != Token::NUMBER)
                unexpected(target, "expected a label or an address, not " + written(target));
            jump.address = negative ? -target.number : target.number;
        }
        expect(")");
        expect(";");
        put(JUMP);
        jump.at = code_.size();
        put(0);
        put(0);
        gotos_.push_back(jump);
        noteLength(word.line);
    }

    void command(const Token& name)
    {
        const NamedCommand* found = findName(namesOf(ACTION_COMMANDS), name.source);
        if (found == nullptr)
            fail(name.line, "unknown command \"" + std::string(name.source) + "\"");
        const Token open = lexer_.next();
        if (!is(open, "("))
            unexpected(open, "expected \"(\"");
        put(static_cast<std::uint8_t>(found->op));
        arguments(*found);
        expect(";");
        noteLength(name.line);
    }

    Frame ifHead(const Token& word)
    {
        expect("(");
        put(IF_OPEN);
        untilClose("&&", [this] { testItem(); });
        expect("{");
        put(IF_OPEN);
        Frame block{Frame::IF_BLOCK};
        block.lengthAt = code_.size();
        block.line = word.line;
        put(0);
        put(0);
        block.blockStart = code_.size();
        noteLength(word.line);
        return block;
    }

    // Items joined by separator up to and with the ")" that closes them;
    // none when the ")" comes first.
    template <typename Item> void untilClose(std::string_view separator, Item item)
    {
        if (is(lexer_.peek(), ")")) {
            lexer_.next();
            return;
        }
        while (true) {
            item();
            const Token after = lexer_.next();
            if (is(after, ")"))
                return;
            if (!is(after, separator))
                unexpected(after, "expected \")\"");
        }
    }

    // A test, a negated test, or an or-group.
    void testItem()
    {
        const Token& t = lexer_.peek();
        if (is(t, "(")) {
            lexer_.next();
            put(TEST_OR);
            untilClose("||", [this] { singleTest(); });
            put(TEST_OR);
            return;
        }
        singleTest();
    }

    void singleTest()
    {
        Token t = lexer_.next();
        if (is(t, "!")) {
            if (is(lexer_.peek(), "("))
                fail(lexer_.peek().line, "\"!\" stands before a single test, not a group");
            put(TEST_NOT);
            t = lexer_.next();
        }
        if (t.kind != Token::NAME)
            unexpected(t, "expected a test, not " + written(t));
        const NamedCommand* found = findName(namesOf(TEST_COMMANDS), t.source);
        if (found == nullptr)
            fail(t.line, "unknown test \"" + std::string(t.source) + "\"");
        expect("(");
        put(static_cast<std::uint8_t>(found->op));
        arguments(*found);
    }

    // The arguments up to and with the ")", after the "(": checked when the
    // ")" is read, their number first, then each in order, kind before range.
    void arguments(const NamedCommand& command)
    {
        if (lexer_.simpleArguments(simple_) && simpleArgumentsFit(command.args)) {
            lexer_.takeSimpleArguments();
            const bool said = command.args == "*";
            if (said)
                put(static_cast<std::uint8_t>(simple_.size()));
            for (const Lexer::SimpleArgument& arg : simple_) {
                put(static_cast<std::uint8_t>(arg.value));
                if (said)
                    put(static_cast<std::uint8_t>(arg.value >> 8));
            }
            return;
        }
        std::vector<Token>& args = args_;
        args.clear();
        Token close;
        if (is(lexer_.peek(), ")")) {
            close = lexer_.next();
        } else {
            while (true) {
                Token arg = lexer_.next();
                if (arg.kind != Token::NUMBER && arg.kind != Token::NAME && arg.kind != Token::TEXT)
                    unexpected(arg, "expected an argument, not " + written(arg));
                args.push_back(arg);
                Token after = lexer_.next();
                if (is(after, ")")) {
                    close = after;
                    break;
                }
                if (!is(after, ","))
                    unexpected(after, "expected \")\"");
            }
        }
        const std::string_view types = command.args;
        const bool said = types == "*";
        if (said) {
            if (args.size() > 255)
                fail(close.line, "said takes at most 255 words, " + std::to_string(args.size()) + " given");
            put(static_cast<std::uint8_t>(args.size()));
        } else if (args.size() != types.size()) {
            fail(close.line,
                std::string(command.name) + " takes " + std::to_string(types.size()) +
                    (types.size() == 1 ? " argument, " : " arguments, ") + std::to_string(args.size()) + " given");
        }
        for (std::size_t i = 0; i < args.size(); i++)
            argument(command, said ? '*' : types[i], i, args[i]);
    }

    // Whether the simple arguments read are what the types ask for, each
    // in range: then they are written as they are; anything else is read
    // again as tokens, which says what is wrong.
    bool simpleArgumentsFit(std::string_view types) const
    {
        if (types == "*")
            return simple_.size() <= 255 && std::all_of(simple_.begin(), simple_.end(), [](const auto& arg) {
                return arg.letter == '\0' && arg.value <= 65535;
            });
        if (simple_.size() != types.size())
            return false;
        for (std::size_t i = 0; i < types.size(); i++) {
            const char wanted = types[i] == 'n' ? '\0' : types[i];
            if (simple_[i].letter != wanted || simple_[i].value > 255)
                return false;
        }
        return true;
    }

    void argument(const NamedCommand& command, char type, std::size_t index, const Token& arg)
    {
        auto wrongKind = [&] {
            fail(arg.line,
                "argument " + std::to_string(index + 1) + " of " + std::string(command.name) + " must be " +
                    kindOf(type) + ", not " + std::string(arg.source));
        };
        auto inRange = [&](long long value, long long most) {
            if (value > most)
                fail(arg.line, std::to_string(value) + " is out of range 0-" + std::to_string(most));
        };
        if (type == '*') {
            if (arg.kind != Token::NUMBER)
                wrongKind();
            inRange(arg.number, 65535);
            put(static_cast<std::uint8_t>(arg.number));
            put(static_cast<std::uint8_t>(arg.number >> 8));
            return;
        }
        if (type == 'n') {
            if (arg.kind != Token::NUMBER)
                wrongKind();
            inRange(arg.number, 255);
            put(static_cast<std::uint8_t>(arg.number));
            return;
        }
        if (type == 'm' && arg.kind == Token::TEXT) {
            quoted_.push_back({code_.size(), arg.line, arg.text});
            put(0);
            return;
        }
        // A type letter directly followed by decimal digits.
        const std::string_view source = arg.source;
        if (arg.kind != Token::NAME || source.size() < 2 || source[0] != type ||
            !std::all_of(source.begin() + 1, source.end(), isDigit))
            wrongKind();
        long long value = 0;
        for (char c : source.substr(1))
            value = std::min(MOST, value * 10 + (c - '0'));
        inRange(value, 255);
        put(static_cast<std::uint8_t>(value));
    }

    void finish(const Head& head, AssembledLogic& result)
    {
        // Jumps to their targets.
        for (const Goto& jump : gotos_) {
            long long target = jump.address;
            if (!jump.label.empty()) {
                auto found = labels_.find(jump.label);
                if (found == labels_.end()) {
                    late_.push_back({Late::LABEL, jump.line, "label " + jump.label + " is not defined"});
                    continue;
                }
                target = static_cast<long long>(found->second);
            }
            const long long distance = target - static_cast<long long>(jump.at + 2);
            if (distance < -32768 || distance > 32767)
                late_.push_back({Late::JUMP, jump.line, "a jump cannot reach " + std::to_string(distance) + " bytes"});
            put16(jump.at, static_cast<unsigned>(distance) & 0xFFFF);
        }
        // Quoted texts to the lowest message with that text, or new messages
        // numbered on from the highest one given.
        std::map<std::string, int> numberOf;
        for (int k = 1; k <= 255; k++)
            if (messages_[static_cast<std::size_t>(k)])
                numberOf.emplace(*messages_[static_cast<std::size_t>(k)], k);
        int highest = highestMessage_;
        for (const QuotedMessage& use : quoted_) {
            const std::string& useText = lexer_.text({Token::TEXT, {}, use.text});
            auto [found, isNew] = numberOf.emplace(useText, highest + 1);
            if (isNew) {
                if (highest == 255) {
                    numberOf.erase(found);
                    late_.push_back(
                        {Late::MESSAGE, use.line, "no message number is left for \"" + shown(useText) + "\""});
                    continue;
                }
                messages_[static_cast<std::size_t>(++highest)] = useText;
            }
            code_[use.at] = static_cast<std::uint8_t>(found->second);
        }
        // The message section: N, E, the pointers, the texts in number order.
        const int count = std::max(static_cast<int>(head.count), highest);
        std::vector<std::uint8_t> pointers;
        std::vector<std::uint8_t> text;
        for (int k = 1; k <= count; k++) {
            const std::optional<std::string>& message = messages_[static_cast<std::size_t>(k)];
            const std::size_t at = message ? 2 + 2 * static_cast<std::size_t>(count) + text.size() : 0;
            pointers.push_back(static_cast<std::uint8_t>(at));
            pointers.push_back(static_cast<std::uint8_t>(at >> 8));
            if (message) {
                text.insert(text.end(), message->begin(), message->end());
                text.push_back(0);
            }
        }
        const std::size_t size = 2 + code_.size() + 3 + pointers.size() + text.size();
        if (size > LONGEST_LOGIC)
            late_.push_back({Late::LOGIC, lengthLine_ != 0 ? lengthLine_ : lexer_.lastLine(),
                "the logic is longer than 65535 bytes"});
        if (!late_.empty()) {
            const Late& first = *std::min_element(late_.begin(), late_.end(),
                [](const Late& a, const Late& b) { return a.line != b.line ? a.line < b.line : a.kind < b.kind; });
            fail(first.line, first.reason);
        }
        if (head.enciphered && !key_.empty())
            cipherBytes(text, key_);
        const std::size_t end = 2 + pointers.size() + text.size();
        std::vector<std::uint8_t>& out = result.bytes;
        out.reserve(size);
        out.push_back(static_cast<std::uint8_t>(code_.size()));
        out.push_back(static_cast<std::uint8_t>(code_.size() >> 8));
        out.insert(out.end(), code_.begin(), code_.end());
        out.push_back(static_cast<std::uint8_t>(count));
        out.push_back(static_cast<std::uint8_t>(end));
        out.push_back(static_cast<std::uint8_t>(end >> 8));
        out.insert(out.end(), pointers.begin(), pointers.end());
        out.insert(out.end(), text.begin(), text.end());
        result.ok = true;
    }

    Lexer lexer_;
    std::string_view key_;
    std::vector<std::uint8_t> code_;
    std::map<std::string, std::size_t> labels_;
    std::vector<Goto> gotos_;
    std::vector<QuotedMessage> quoted_;
    std::array<std::optional<std::string>, 256> messages_{};
    int highestMessage_ = 0;
    int lengthLine_ = 0;
    std::vector<Late> late_;
    std::vector<Token> args_;  // the arguments being read, kept from one command to the next
    std::vector<Lexer::SimpleArgument> simple_;
};

}  // namespace

AssembledLogic assembleLogic(std::string_view listing, std::string_view key)
{
    const Head head = readHead(listing);
    if (!head.problem.empty()) {
        AssembledLogic result;
        result.line = 1;
        result.reason = head.problem;
        return result;
    }
    return Assembler(listing, key).run(head);
}
