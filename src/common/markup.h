// Text from a game or a folder name written into HTML and JSON.
#pragma once

#include <string>
#include <string_view>

// The text as HTML character data or an attribute value inside double
// quotes: &, <, >, " and ' as references, any byte that does not start a
// valid UTF-8 sequence as the four characters \xHH. Appended to out.
void appendHtml(std::string& out, std::string_view text);

// The text as a JSON string, its quotes included: " and \ escaped, control
// characters as \u00XX, any byte that does not start a valid UTF-8
// sequence as the characters \xHH (in JSON: \\xHH). Appended to out.
void appendJson(std::string& out, std::string_view text);
