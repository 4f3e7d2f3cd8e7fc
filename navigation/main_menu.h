#pragma once
// The main menu: the hub every screen comes back to, and the end-of-work confirmation.

#include "navigation/navigation.h"
#include "session/program_state.h"

namespace quarvento {

// Draws the whole menu from its banner at row 1, column 12, then waits for a choice;
// returns the screen the chosen key leads to. The screen is not cleared first.
Next showMainMenu(ProgramState& state);

// The same, with the banner where the cursor stands and in the colours in force.
Next resumeMainMenu(ProgramState& state);

// Draws a phrase and prepares the screen for the exercise (key F, and Enter after a result).
Next startPhraseExercise(ProgramState& state);

// The whole screen cleared in the text colour, then the menu (after full-screen pages
// such as the best scores, the reconfiguration and the index of lessons).
Next mainMenuOnClearedScreen(ProgramState& state);

}  // namespace quarvento
