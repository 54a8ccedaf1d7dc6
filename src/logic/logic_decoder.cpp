// LOGIC code decoded into instructions.
#include "logic/logic_decoder.h"

#include <string>

#include "logic/logic_commands.h"

namespace {

// Decodes the bytes at one position into one instruction, keeping no state between calls: the
// caller moves on by passing the returned next as the new pos. decodeInstruction chooses by the
// first byte and leaves 0xFF to decodeIf; both answer with cutAt when the bytes do not fit before
// end. Operand sizes come from the lengths of the command tables' argument strings, so a wrong
// string there shifts the decoding of what follows.
long long argumentCount(const LogicCommand& command)
{
    return static_cast<long long>(std::char_traits<char>::length(command.args));
}

// With next at end, a caller that steps by next leaves the block at once.
Instruction cutAt(long long pos, long long end)
{
    Instruction ins;
    ins.kind = Instruction::CUT;
    ins.start = pos;
    ins.next = end;
    return ins;
}

Instruction decodeIf(
    std::span<const std::uint8_t> logic, long long pos, long long end, std::vector<Condition>* conditions)
{
    auto at = [&](long long p) { return logic[static_cast<std::size_t>(p)]; };
    Instruction ins;
    ins.kind = Instruction::IF;
    ins.start = pos;
    ins.opcode = IF_OPEN;
    // Cleared first so a reused vector holds this if's tests alone; after a CUT or UNKNOWN_TEST it
    // can hold the tests read so far.
    if (conditions)
        conditions->clear();
    auto add = [&](Condition condition) {
        if (conditions)
            conditions->push_back(condition);
    };
    bool inGroup = false;
    bool negate = false;
    long long p = pos + 1;
    while (true) {
        if (p >= end)
            return cutAt(pos, end);
        const std::uint8_t b = at(p);
        if (b == IF_OPEN) {
            p++;
            break;
        }
        if (b == TEST_NOT) {
            negate = true;
            p++;
        } else if (b == TEST_OR) {
            // The same byte opens and closes a group, so inGroup decides which this one is.
            add({inGroup ? Condition::GROUP_CLOSE : Condition::GROUP_OPEN});
            inGroup = !inGroup;
            p++;
        } else if (b == SAID) {
            // The count byte must lie before end before it is read.
            if (p + 2 > end)
                return cutAt(pos, end);
            const long long words = at(p + 1);
            if (p + 2 + 2 * words > end)
                return cutAt(pos, end);
            add({Condition::TEST, negate, b, p + 1});
            negate = false;
            // Opcode, count, then two bytes a word: two words take 6 bytes.
            p += 2 + 2 * words;
        } else if (b < TEST_COMMAND_COUNT) {
            const long long argc = argumentCount(TEST_COMMANDS[b]);
            if (p + 1 + argc > end)
                return cutAt(pos, end);
            add({Condition::TEST, negate, b, p + 1});
            negate = false;
            p += 1 + argc;
        } else {
            // An unknown test has no known length, so the if ends just after that byte.
            ins.kind = Instruction::UNKNOWN_TEST;
            ins.opcode = b;
            ins.next = p + 1;
            return ins;
        }
    }
    if (inGroup)
        add({Condition::GROUP_CLOSE});
    if (p + 2 > end)
        return cutAt(pos, end);
    ins.next = p + 2;
    // Low byte first: 05 01 is 261 bytes. The result may lie past end; listLogic clamps it.
    ins.blockEnd = ins.next + (at(p) | at(p + 1) << 8);
    return ins;
}

}  // namespace

Instruction decodeInstruction(
    std::span<const std::uint8_t> logic, long long pos, long long end, std::vector<Condition>* conditions)
{
    Instruction ins;
    ins.start = pos;
    const std::uint8_t b = logic[static_cast<std::size_t>(pos)];
    ins.opcode = b;
    if (b < ACTION_COMMAND_COUNT) {
        const long long argc = argumentCount(ACTION_COMMANDS[b]);
        if (pos + 1 + argc > end)
            return cutAt(pos, end);
        ins.args = pos + 1;
        ins.next = pos + 1 + argc;
        return ins;
    }
    if (b == JUMP) {
        if (pos + 3 > end)
            return cutAt(pos, end);
        ins.kind = Instruction::JUMP_TO;
        ins.next = pos + 3;
        // The cast makes backward jumps work: FD FF is -3, which targets the jump itself.
        ins.target = pos + 3 +
            static_cast<std::int16_t>(
                logic[static_cast<std::size_t>(pos) + 1] | logic[static_cast<std::size_t>(pos) + 2] << 8);
        return ins;
    }
    if (b == IF_OPEN)
        return decodeIf(logic, pos, end, conditions);
    ins.kind = Instruction::UNKNOWN_BYTE;
    ins.next = pos + 1;
    return ins;
}
