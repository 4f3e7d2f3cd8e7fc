#pragma once
// The phrase exercise: the pupil copies a phrase key by key under its model, timed from
// the first key; wrong keys are counted and never move the phrase on.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pupil/history_format.h"
#include "session/next_screen.h"
#include "session/program_state.h"

namespace quarvento {

// The working state of one exercise; the result reads length, the times and errorCount.
struct PhraseRun {
  std::string phrase;       // what is typed; in lesson 28 the Enter (13) comes last
  int length = 0;           // characters of phrase, the Enter included
  int position = 1;         // 1-based place of the expected character
  char expected = 0;        // the character at position
  double startTime = 0;     // when the first key was typed, in steady seconds
  double endTime = 0;       // when the last key was typed
  double settleStart = 0;   // speech: a cleared line settling, left out of the typing time
  double settleEnd = 0;
  bool keySeen = false;     // a key has been read since the phrase was shown
  int errorCount = 0;
  std::vector<WrongKey> wrongKeys;  // the first kMaxWrongKeysKept, for the pupil's history
  int keyColour = 1;        // guided typing: 1 steady, 16 blinking
  int drawnKeyColour = -1;  // guided typing: colour the expected key was last drawn in
  int markedWordStart = 0;  // DSA mode: 1-based place where the word marked on the model starts
};

// The keyboard picture, the phrase and its copy; then the result. An empty phrase goes
// back to the menu at once.
Next runPhraseExercise(ProgramState& state);

// The keyboard picture and currentPhrase typed to its end, for a result to be shown;
// nothing, on a cleared screen, when the phrase is empty.
std::optional<PhraseRun> typePhraseExercise(ProgramState& state);

// The part of a phrase whose copy (the character of place p at column p + 1) fits in a
// screen of that many columns; a final Enter is kept, so lesson 28 still ends on it.
std::string phraseForScreen(std::string_view phrase, int columns);

// Half screen: the exercises run in 80 columns with the picture on the left half.
inline bool halfScreen(const Settings& settings) { return !settings.fullScreen; }

}  // namespace quarvento
