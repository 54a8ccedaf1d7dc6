// The pages of a game's gallery: the looks they share, and a logic's
// listing as a page of its own.
#pragma once

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/resource_names.h"

// What a logic's page links to: the logics that have a page, and the views
// and sounds that the index shows.
struct PageLinks {
    std::bitset<MOST_RESOURCES> logics;
    std::bitset<MOST_RESOURCES> views;
    std::bitset<MOST_RESOURCES> sounds;
};

// A page's start, through <body>: its title and the style that the
// gallery's pages share.
void appendPageHead(std::string& html, std::string_view title);

// Logic number's page: a link back to its element in ../index.html, then
// the listing as one <pre> whose text is exactly the listing's (escaped),
// with each label line an anchor, each goto's label a link to it, and each
// argument that names a logic, view or sound of links a link to it. Any
// text is taken: a line that reads as none of these is escaped as it
// stands.
std::string logicPage(std::string_view listing, int number, std::string_view gameName, const PageLinks& links);

// The text of the listing's first #message line that has a quoted text,
// between its quotes as the listing writes it; false when none has.
bool firstMessage(std::string_view listing, std::string& caption);
