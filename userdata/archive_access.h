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

// Whether the pupil who typed the name is the one who last worked in the archive: names
// that share their first 8 characters ("Francesca", "Francesco"), or differ only in case
// on a share that ignores it, meet in one archive. When the history names someone else,
// asks; a pupil who says no is told how to get an archive of one's own, and false follows.
bool isOwnArchive(const ProgramState& state);

// Whether the folder takes a file of the archive's name (a FAT stick refuses ? : * < > | "
// and more). When not, says so, waits for a key and gives false, before any file is made.
bool folderTakesArchiveName(const ProgramState& state);

// Whether the archive, and its history where there is one, could be saved here (a new
// archive: whether the folder may be written).
// When not, says so before any work is done, waits for a key and gives false.
bool archiveCanBeSaved(const ProgramState& state);

}  // namespace quarvento
