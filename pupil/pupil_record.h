#pragma once
// What a pupil's archive holds: plain values, free of the console, so that anything that
// reads or lists archives can use them without the screens.

#include <array>
#include <cstdint>
#include <string>

namespace quarvento {

inline constexpr int kLessonCount = 28;
inline constexpr std::int16_t kFirstLesson = 1;
inline constexpr int kScoreRows = 10;
inline constexpr int kMaxPhrases = 40;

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
  // Ordinary text is blue on a colour monitor, black on a monochrome one.
  int textColour() const { return colourMonitor; }
  bool operator==(const Settings&) const = default;
};

struct PupilRecord {
  std::string pupilName;        // as typed, code page 437
  std::string archiveFileName;  // the first 8 characters of the name, then ".rec"
  std::int16_t lessonNumber = 0;
  Settings settings;
  ScoreTable scoreTable;
};

// A new archive: an empty table, lesson 1 and the preferences a pupil starts with; the
// name and the file name stay.
void startNewArchive(PupilRecord& pupil);

}  // namespace quarvento
