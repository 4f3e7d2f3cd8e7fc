#pragma once
// The pupil's ten best results on an 80-column screen.

#include "session/program_state.h"

namespace quarvento {

// Shows the table until a key is pressed; leaves the screen cleared at 40 columns.
void showBestScores(const ProgramState& state);

}  // namespace quarvento
