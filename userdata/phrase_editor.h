#pragma once
// The editor of the lesson phrase files: adding phrases at the end, correcting them one by
// one; the lesson file is written whole after every pass.

#include "session/next_screen.h"
#include "session/program_state.h"

namespace quarvento {

// Asks the lesson, which becomes the current one, and edits its phrases; leaves the screen
// cleared at 40 columns for the main menu.
Next editPhraseArchive(ProgramState& state);

}  // namespace quarvento
