#pragma once
// The program as a loop of screens: each screen returns the screen that follows, so the
// call stack stays flat however many phrases a pupil types.

#include "session/program_state.h"

namespace quarvento {

enum class Next {
  mainMenu,        // draw the menu from its banner at row 1, column 12
  resumeMainMenu,  // draw the menu from where the cursor stands
  phraseExercise,  // draw a phrase and run the exercise
  endProgram,      // the pupil confirmed the exit
};

// Start-up, then the screens in turn until the pupil confirms the exit.
void runProgram(ProgramState& state);

}  // namespace quarvento
