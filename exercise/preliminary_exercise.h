#pragma once
// The key drill before the phrases: series of ten trials on the lesson's keys, in which the
// key to press flashes on the keyboard picture while the pupil hesitates.

#include <string>

#include "session/next_screen.h"
#include "session/program_state.h"

namespace quarvento {

struct DrillRun {
  std::string drillKeys{};  // the keys the targets are drawn from
  std::string newKey{};     // the lesson's new key; empty where the lesson has none
  int trial = 1;            // 1..10
  std::string target{};     // what the pupil must type now: one character, 13 for Enter
  std::string cellChar{};   // what the strip shows for the trial: the target, ☺ for Enter
  int drillErrors = 0;      // wrong keys in the current series
};

inline constexpr int kTrialsPerSeries = 10;

// The run of a lesson before its first series.
DrillRun startDrill(int lesson);

// One trial's target, drawn from the console's generator: in lessons 2 to 25 half new key,
// half known keys; capitals and Enter in lessons 26 to 28.
std::string chooseDrillTarget(Console& console, const KeyTable& keyTable, int lesson,
                              const DrillRun& run);

// Series of ten trials until the pupil stops at the continue prompt; then the menu.
Next runPreliminaryExercise(ProgramState& state);

}  // namespace quarvento
