// The bundled demo game's pictures, views, sounds and object file, drawn in
// code; its logics and words are text sources in examples/demo-src, and
// scripts/demo-build.sh puts them together into examples/demo.
#pragma once

#include "game_writer.h"

namespace gw {

// The files as kro -a writes them: PICTURE/PICTURE.1 (a stone room with a
// door), PICTURE/PICTURE.2 (outside, before a castle), VIEW/VIEW.0 (the
// player, walking in four directions), VIEW/VIEW.1 (the door standing
// open), SOUND/SOUND.0 (a tune), SOUND/SOUND.1 (a fanfare) and OBJECT.NEW.
Files demoResources();

}  // namespace gw
