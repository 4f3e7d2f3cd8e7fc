#pragma once
// The program as a loop of screens: each screen returns the screen that follows, so the
// call stack stays flat however many phrases a pupil types.

namespace quarvento {

enum class Next {
  mainMenu,        // draw the menu from its banner at row 1, column 12
  resumeMainMenu,  // draw the menu from where the cursor stands
  phraseExercise,  // draw a phrase and run the exercise
  endProgram,      // the pupil confirmed the exit
};

}  // namespace quarvento
