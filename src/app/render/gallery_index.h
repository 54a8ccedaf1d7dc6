// kro-render -g's index page and manifest, written from the gallery's
// resources once every rendering is made.
#pragma once

#include <string>
#include <string_view>

#include "app/render/gallery_model.h"

// index.html: the head with the types' counts, every resource's element in
// its type's part, WORDS.TXT's words when given and a link to OBJECT.NEW
// when objects.
std::string indexPage(const gallery::Gallery& gallery, const std::string_view* words, bool objects);

// manifest.json: each resource with its size, status and the files made.
std::string manifest(const gallery::Gallery& gallery);
