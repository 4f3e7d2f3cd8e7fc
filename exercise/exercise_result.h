#pragma once
// The answer to a typed phrase: speed and errors, the record messages, the table of the
// ten best kept sorted and saved, the tune and signals, and the choice of what follows.

#include "exercise/phrase_exercise.h"
#include "pupil/result_validity.h"
#include "session/next_screen.h"
#include "session/program_state.h"

namespace quarvento {

// Runs as soon as the last character has been typed; Enter leads to a new phrase,
// "f" or "F" back to the main menu in 40 columns.
Next showExerciseResult(ProgramState& state, const PhraseRun& run);

// The same for a phrase of the targeted review: speed and errors, the history line marked
// as review (given back in `recorded`), never the table of the ten best nor the record of
// the day.
Next showReviewResult(ProgramState& state, const PhraseRun& run, HistoryEntry& recorded);

// Keystrokes a minute, whole: the clock counts from midnight, so a time below zero has
// passed midnight; a time shorter than one clock step counts as one step.
float phraseSpeed(int length, double startSeconds, double endSeconds);
// The seconds the speed is measured over, by the same rules.
double phraseSeconds(double startSeconds, double endSeconds);

// Best first by speed; rows of equal speed keep their order, so a new result that ties
// stays below the older ones.
void sortScoreTable(ScoreTable& table);

}  // namespace quarvento
