#pragma once
// Who may work in an archive of a shared class folder, decided before any work is done:
// one program at a time, and only where the archive can be saved.

#include <string>
#include <string_view>

#include "session/program_state.h"

namespace quarvento {

// Takes the archive of archiveFileName for this session. When another window holds it, says
// so, waits for a key and gives false: the pupil is then asked the name again.
bool takeArchiveForSession(ProgramState& state);

// Whether the archive could be saved here (a new one: whether the folder may be written).
// When not, says so before any work is done, waits for a key and gives false.
bool archiveCanBeSaved(ProgramState& state);

}  // namespace quarvento
