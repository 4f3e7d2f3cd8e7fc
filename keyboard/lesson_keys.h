#pragma once
// The lines of the main menu that tell which key the lesson introduces and which are known.

#include "session/program_state.h"

namespace quarvento {

// Prints one to three lines at the cursor and leaves it at column 1 of the next row.
void showLessonKeys(ProgramState& state);

}  // namespace quarvento
