#pragma once
// The pupil's archive file (ten best results, the lesson, six preferences) and the
// program's one failure path.

#include <array>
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

// The two lines of the failure path, code page 437: " errore n. 61 " and "alla riga n. 200 ".
std::array<std::string, 2> failureLines(const ConsoleError& failure);

// What the program tells once it has stopped on a failure (UTF-8, a line each): the failure
// lines as the screen showed them (unless the screen still shows them), then what they mean
// in plain words, the file and detail.
std::string failureReport(const ConsoleError& failure, bool withFailureLines = true);

// The failure path: the two lines on the screen where the cursor stands. The program then
// ends (see programs/), giving the terminal back and repeating them on standard error.
void fatalError(ProgramState& state, const ConsoleError& failure);

}  // namespace quarvento
