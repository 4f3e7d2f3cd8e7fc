#pragma once
// The editor of the lesson phrase files: adding phrases at the end, correcting or deleting
// them one by one; the lesson file is written whole after every pass. A phrase is typed
// with its count of the 35 characters beside it, an empty one is refused, and keys the
// lesson has not taught yet are pointed out.

#include <optional>

#include "session/next_screen.h"
#include "session/program_state.h"

namespace quarvento {

// Asks the lesson, which becomes the current one, and edits its phrases; leaves the screen
// cleared at 40 columns for the main menu.
Next editPhraseArchive(ProgramState& state);

// The same for a teacher with no pupil (quarvento --frasi): the lesson given or asked, and
// Z ends the editing.
void editPhrasesWithoutPupil(ProgramState& state, std::optional<int> lesson);

}  // namespace quarvento
