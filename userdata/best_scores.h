#pragma once
// The pupil's ten best results on an 80-column screen: by speed, or in the DSA mode by the
// right keys out of all (pupil/accuracy.h), with no speed shown.

#include "session/program_state.h"

namespace quarvento {

// Shows the table until a key is pressed; leaves the screen cleared at 40 columns.
void showBestScores(const ProgramState& state);

}  // namespace quarvento
