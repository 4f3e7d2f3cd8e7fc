#pragma once
// The program's loop of screens, from start-up to the confirmed exit.

#include "session/next_screen.h"
#include "session/program_state.h"

namespace quarvento {

// Start-up, then the screens in turn until the pupil confirms the exit.
void runProgram(ProgramState& state);

}  // namespace quarvento
