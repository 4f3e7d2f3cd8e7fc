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

// The sound while a phrase is typed.
enum class BeepMode {
  off,
  everyKey,       // a beep at every right key, a low tone at every wrong one
  wrongKeysOnly,  // the low tone at wrong keys only
};

// The pupil's preferences as the screens use them; the archive's numbers for them are the
// archive format's business (archive_format.h).
struct Settings {
  bool colourMonitor = false;  // else a monochrome one: ordinary text is black
  bool fullScreen = false;     // else phrase exercises take 80 columns, the picture on the left half
  BeepMode beepMode = BeepMode::off;
  bool musicAfterScores = false;
  bool scoreSignals = false;
  bool keyBlink = false;  // guided typing: the expected key blinks on the picture
  // The colour number of ordinary text: 1 (blue) on a colour monitor, 0 (black) on a
  // monochrome one.
  int textColour() const { return colourMonitor ? 1 : 0; }
  bool anySound() const { return beepMode != BeepMode::off || musicAfterScores || scoreSignals; }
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
