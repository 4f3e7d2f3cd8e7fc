#pragma once
// The pupil's history beside the archive: one line added after every phrase exercise.

#include "session/program_state.h"
#include "pupil/history_format.h"

namespace quarvento {

// Adds the entry as one line of the history file named after archiveFileName; a history
// past its limit first keeps only its newest lines. Failures reach the failure path.
void appendToHistory(ProgramState& state, const HistoryEntry& entry);

// The entries of the pupil's history, oldest first: none when there is no history yet;
// lines that cannot be read are left out. Failures reach the failure path.
std::vector<HistoryEntry> readPupilHistory(ProgramState& state);

}  // namespace quarvento
