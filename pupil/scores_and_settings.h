#pragma once
// The pupil's values as plain data: the ten best results and the six preferences.

#include <array>
#include <cstdint>
#include <string>

namespace quarvento {

inline constexpr int kLessonCount = 28;
inline constexpr int kScoreRows = 10;

struct ScoreEntry {
  float speed = 0;
  std::string date = "        ";
  float errors = 0;
  std::int16_t lesson = 0;
  bool operator==(const ScoreEntry&) const = default;
};

using ScoreTable = std::array<ScoreEntry, kScoreRows>;  // row 1 (the best) first

struct Settings {
  std::int16_t colourMonitor = 0;  // also the colour number of ordinary text
  std::int16_t fullScreen = 0;
  float beepMode = 0;
  std::int16_t musicAfterScores = 0;
  std::int16_t scoreSignals = 0;
  std::int16_t keyBlink = 0;
  bool operator==(const Settings&) const = default;
};

}  // namespace quarvento
