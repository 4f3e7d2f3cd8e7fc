#pragma once
// The pupil's archive file (ten best results, the lesson, six preferences).

#include <string>

#include "session/failure_location.h"
#include "session/program_state.h"

namespace quarvento {

// Reads the archive named by archiveFileName; when it is missing, runs the creation
// dialog. Returns false when the pupil declined a new archive (start-up asks the name again).
bool readUserArchive(ProgramState& state);

// Replaces the pupil's archive whole with the table, lesson and settings. Through the files
// alone, never the screen: it may run while the screen tells of a slow disk.
void writeUserArchive(Storage& storage, const PupilRecord& pupil);
// A new archive's table, lesson and settings, written.
void createUserArchive(Storage& storage, PupilRecord& pupil);

}  // namespace quarvento
