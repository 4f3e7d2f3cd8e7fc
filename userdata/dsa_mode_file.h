#pragma once
// The pupil's DSA mode, kept in the file beside the archive (pupil/dsa_mode.h).

#include "session/program_state.h"

namespace quarvento {

// Reads whether the pupil works in the mode; a start with `--dsa` turns it on, and then
// the error tone goes off (the pupil may turn it on again in the preferences). Called once
// the archive is read.
void takeDsaMode(ProgramState& state);

// Sets the mode and keeps it for the later starts: the file is replaced whole, as the
// archive is, with the background of the browser's phrase rows (kept as it was when not
// given). Turning the mode on switches the error tone off.
void setDsaMode(ProgramState& state, bool on, DsaBackground background);
inline void setDsaMode(ProgramState& state, bool on) { setDsaMode(state, on, state.session.dsaBackground); }

}  // namespace quarvento
