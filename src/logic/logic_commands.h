// The commands of the version-3 interpreter's logic code.
#pragma once

#include <array>
#include <cstddef>

struct LogicCommand {
    const char* name;
    const char* args;  // a letter per argument byte; "*" for said's word list
};

constexpr std::size_t ACTION_COMMAND_COUNT = 183;  // opcodes 0x00 to 0xB6
constexpr std::size_t TEST_COMMAND_COUNT = 20;     // opcodes 0x00 to 0x13
extern const std::array<LogicCommand, ACTION_COMMAND_COUNT> ACTION_COMMANDS;
extern const std::array<LogicCommand, TEST_COMMAND_COUNT> TEST_COMMANDS;
