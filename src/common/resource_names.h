// The names of resource files as kro writes them: TYPE.N, with N the
// resource's number in decimal without leading zeros, 0 to 255.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

constexpr int MOST_RESOURCES = 256;  // of each type: numbers 0 to 255

// The four types, in the directory file's order, as their folders and
// files are named.
constexpr std::array<const char*, 4> RESOURCE_TYPES = {"LOGIC", "PICTURE", "VIEW", "SOUND"};

// The index of a type's name in RESOURCE_TYPES; -1 for no type's name.
constexpr int resourceTypeIndex(std::string_view name)
{
    for (std::size_t type = 0; type < RESOURCE_TYPES.size(); type++)
        if (name == RESOURCE_TYPES[type])
            return static_cast<int>(type);
    return -1;
}

// The name of resource number of type: TYPE.N.
inline std::string resourceFileName(int type, int number)
{
    return std::string(RESOURCE_TYPES[static_cast<std::size_t>(type)]) + "." + std::to_string(number);
}

// The number that text is in decimal, without leading zeros and in at most
// mostDigits digits (at most 9); -1 when it is not one.
inline int decimalNumber(std::string_view text, std::size_t mostDigits)
{
    if (text.empty() || text.size() > mostDigits || (text.size() > 1 && text[0] == '0'))
        return -1;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The number of a resource file's name TYPE.N; -1 for any other name
// (LOGIC.007, VIEW.256, PICTURE.1.vis.png).
inline int resourceNumber(std::string_view fileName, std::string_view type)
{
    if (fileName.size() <= type.size() + 1 || fileName.substr(0, type.size()) != type || fileName[type.size()] != '.')
        return -1;
    const int number = decimalNumber(fileName.substr(type.size() + 1), 3);
    return number < MOST_RESOURCES ? number : -1;
}

// Whether fileName is TYPE. and only digits, but no resource number
// (LOGIC.007, VIEW.256): surely meant as a resource, so worth an error.
inline bool misnumberedResource(std::string_view fileName, std::string_view type)
{
    if (fileName.size() <= type.size() + 1 || fileName.substr(0, type.size()) != type || fileName[type.size()] != '.')
        return false;
    const std::string_view digits = fileName.substr(type.size() + 1);
    return digits.find_first_not_of("0123456789") == std::string_view::npos && resourceNumber(fileName, type) < 0;
}

// The type (an index into RESOURCE_TYPES) whose TYPE.N fileName is; -1
// when it is none's.
inline int resourceTypeOf(std::string_view fileName)
{
    for (std::size_t type = 0; type < RESOURCE_TYPES.size(); type++)
        if (resourceNumber(fileName, RESOURCE_TYPES[type]) >= 0)
            return static_cast<int>(type);
    return -1;
}
