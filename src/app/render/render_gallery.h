// kro-render -g: a game folder that kro -a filled, as one web page.
#pragma once

#include <string>

#include "app/front/runner.h"

// Renders every resource of the game folder dir (LOGIC, PICTURE, VIEW and
// SOUND files TYPE.N) into outputFolder, or into dir when it is empty,
// keeping renderings that are newer than their resource, on up to jobs
// threads; then writes the logic pages LOGIC/LOGIC.N.html, index.html and
// manifest.json there. The outcome is the folder's: Done., Done (N damaged
// resources)., or Error. with the reason when the folder cannot be read or
// an output cannot be written.
Outcome renderGallery(const std::string& dir, const std::string& outputFolder, unsigned jobs);
