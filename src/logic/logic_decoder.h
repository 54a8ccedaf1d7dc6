// LOGIC code decoded into instructions.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The code: 0x00 to 0xB6 are action commands with one byte per argument;
// 0xFF opens an if: tests up to the next 0xFF where a test opcode would
// stand, then the two-byte length of the block that follows; 0xFE is a jump
// by a signed two-byte offset from the byte after it. Addresses here are
// offsets in the file: the code starts at 2.
constexpr std::uint8_t IF_OPEN = 0xFF;
constexpr std::uint8_t JUMP = 0xFE;
constexpr std::uint8_t TEST_NOT = 0xFD;
constexpr std::uint8_t TEST_OR = 0xFC;
constexpr std::uint8_t SAID = 0x0E;

// One part of an if's tests, in the order they stand.
struct Condition {
    enum Kind { TEST, GROUP_OPEN, GROUP_CLOSE } kind = TEST;
    bool negated = false;     // a TEST's
    std::uint8_t opcode = 0;  // a TEST's test command, said included
    long long args = 0;       // where its argument bytes start (said: its count byte)
};

// One instruction, as read within a block.
struct Instruction {
    enum Kind { COMMAND, IF, JUMP_TO, UNKNOWN_BYTE, UNKNOWN_TEST, CUT } kind = COMMAND;
    std::uint8_t opcode = 0;  // a command's, or the unknown byte (of an UNKNOWN_TEST: the test byte)
    long long start = 0;
    long long next = 0;  // the byte after it (an if: after its length, where its block starts; a cut: the block end)
    long long args = 0;  // a command's argument bytes
    long long blockEnd = 0;  // an if's block end as its length gives it
    long long target = 0;    // a jump's target
};

// The instruction at pos, which is below end (the end of its block or of the
// code): an instruction that does not fit before end is CUT. With
// conditions given, an if's tests are put into it: a negation is the next
// test's (also across the 0xFC that opens a group), one with no test after
// it is dropped, and a group still open at the closing 0xFF is closed
// there. Reads nothing at or past end.
Instruction decodeInstruction(
    std::span<const std::uint8_t> logic, long long pos, long long end, std::vector<Condition>* conditions = nullptr);
