#pragma once
// The pupil's six preferences, one screen each, saved in the archive at the end, and a
// seventh for the DSA mode, kept beside it.

#include "session/program_state.h"

namespace quarvento {

// Esc on the opening screen leaves with nothing changed; otherwise every setting is shown
// in turn and the archive is rewritten.
void reconfigure(ProgramState& state);

}  // namespace quarvento
