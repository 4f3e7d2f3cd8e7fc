#pragma once
// A pupil at the start of a phrase exercise, on the headless console, with an archive
// directory of its own.

#include <string>
#include <string_view>
#include <vector>

#include "exercise/exercise_result.h"
#include "exercise/phrase_exercise.h"
#include "session/key_table.h"
#include "tests/support/headless_program.h"

namespace quarvento::testing {

inline constexpr int kPictureTop = 7;
inline constexpr int kPictureBottom = 18;

struct ExerciseProgram : HeadlessProgram {
  explicit ExerciseProgram(Variant variant = Variant::standard) : HeadlessProgram(variant) {
    state.session.keyTable = loadKeyTable();
    state.pupil.settings = Settings{.colourMonitor = true,
                              .fullScreen = true,
                              .beepMode = BeepMode::off,
                              .musicAfterScores = false,
                              .scoreSignals = false,
                              .keyBlink = false};
    state.pupil.lessonNumber = 5;
    state.session.todayText = "23/12/2026";
    state.pupil.pupilName = "Marta";
    state.pupil.archiveFileName = "Marta.rec";
    // As the menu's phrase command leaves the screen.
    console.setWidth(40);
    console.setColour(1, 7, 1);
    console.clearScreen();
  }

  // Runs the exercise on a phrase until the script ends or the pupil answers the prompt.
  Next run(std::string_view phrase) {
    state.session.currentPhrase = std::string(phrase);
    return runPhraseExercise(state);
  }

  // Runs the exercise until the scripted keys are used up, to look at the screen then.
  void runUntilKeysEnd(std::string_view phrase) {
    try {
      run(phrase);
    } catch (const ScriptEnded&) {
      return;
    }
    ADD_FAILURE() << "the exercise ended before the keys did";
  }

  // Types a text with the clock moving between keys; the first key is timed from.
  void typeTimed(std::string_view text, double secondsBetweenKeys) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i > 0) device.elapse(secondsBetweenKeys);
      device.type(text.substr(i, 1));
    }
  }

  std::string archive() const { return readFileBytes(directory.path() / "Marta.rec"); }

  // Rows 7..18 as text and colours, to see whether the picture changed.
  std::vector<Cell> picture() const {
    std::vector<Cell> cells;
    for (int row = kPictureTop; row <= kPictureBottom; ++row)
      for (int column = 1; column <= screen().width; ++column) cells.push_back(cell(row, column));
    return cells;
  }

  TemporaryDirectory directory;
};

// The clock when a timed phrase ends.
inline constexpr double kEndClock = 1000;

// A phrase of 30 characters typed in `seconds`, up to kEndClock.
inline PhraseRun typedIn(double seconds, int errors = 0) {
  PhraseRun run;
  run.length = 30;
  run.startTime = kEndClock - seconds;
  run.endTime = kEndClock;
  run.errorCount = errors;
  run.phrase = "abc";
  return run;
}

// 30 characters in 15 seconds: 120 a minute, fast enough for a record.
inline PhraseRun typedPhrase(int errors = 2) { return typedIn(15, errors); }

// A table whose speeds are given best first; dates tell the rows apart.
inline ScoreTable tableOfSpeeds(const std::vector<float>& speeds) {
  ScoreTable table{};
  for (std::size_t i = 0; i < speeds.size() && i < table.size(); ++i)
    table[i] = ScoreEntry{.speed = speeds[i],
                          .date = "0" + std::to_string(i) + "/01/2026",
                          .errors = 0,
                          .lesson = 1};
  return table;
}

}  // namespace quarvento::testing
