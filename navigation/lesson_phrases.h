#pragma once
// The lesson phrase files LIV01.FRA .. LIV28.FRA: one quoted phrase per line, CR LF.

#include <string>

#include "navigation/program_state.h"

namespace quarvento {

std::string phraseFileNameFor(int lesson);

// Reads the file of lessonNumber into lessonPhrases; a lesson missing from the current
// directory is read from the copy built into the program.
void loadLessonPhrases(ProgramState& state);

// Chooses a held phrase at random into currentPhrase (Enter appended in lesson 28).
void drawPhrase(ProgramState& state);

}  // namespace quarvento
