#pragma once
// The program's loop of screens, from start-up to the confirmed exit.

#include <optional>

#include "session/next_screen.h"
#include "session/program_state.h"

namespace quarvento {

// Start-up, then the screens in turn until the pupil confirms the exit.
void runProgram(ProgramState& state);

// The phrase editor alone, for a teacher: no name is asked and no archive is opened.
void runPhraseEditorAlone(ProgramState& state, std::optional<int> lesson);

}  // namespace quarvento
