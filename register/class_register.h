#pragma once
// The teacher's register: one summary per pupil archive of a folder, from the archive and
// the history beside it. Texts are UTF-8, ready for the terminal, a sheet or a page.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pupil/pupil_record.h"
#include "pupil/weak_keys.h"

namespace quarvento {

// One day of practice: the average of its valid exercises.
struct PracticeDay {
  std::string date;  // dd/mm/yyyy
  double speed = 0;
  double errors = 0;
  int exercises = 0;
};

enum class Trend { unknown, rising, steady, falling };

struct PupilSummary {
  std::string fileName;  // the archive, as named on disk
  std::string name;      // the name as typed, when the history has it; else the file's base
  std::vector<std::string> problems;  // what is wrong, in Italian
  std::optional<int> lesson;          // none when the archive is damaged or has no settings
  std::optional<ScoreEntry> best;     // the fastest valid result of the table
  int exercises = 0;                  // valid ones, from the history
  int invalidResults = 0;             // left out of every figure
  double minutes = 0;
  std::string lastDay;  // dd/mm/yyyy, empty without history
  Trend trend = Trend::unknown;
  double trendPercent = 0;  // recent speeds against earlier ones
  KeyRecord keys;                    // every key of the valid exercises
  std::vector<KeyFigures> weakKeys;  // by the rule of weak keys, weakest first
  std::vector<PracticeDay> days;    // oldest first
};

struct ClassRegister {
  std::vector<PupilSummary> pupils;  // by name, case and accents aside
  std::vector<KeyFigures> weakKeys;  // of all the pupils' exercises together
};

// The summary of one pupil from the bytes of the archive and of its history (none when the
// pupil has no history yet).
PupilSummary summarizePupil(std::string fileName, std::string_view archiveBytes,
                            std::optional<std::string_view> historyBytes);

// Every *.rec of the folder; a file that cannot be read is listed with what is wrong.
// Throws std::runtime_error (Italian) when the folder itself cannot be read.
ClassRegister buildClassRegister(const std::filesystem::path& folder);

// Orders names as an Italian reader expects: case and accents aside, then as written.
bool comesBefore(std::string_view utf8Name, std::string_view otherUtf8Name);

// "spazio", "Invio", "virgola", "punto", "apostrofo", or the character itself (UTF-8).
std::string keyName(char cp437Key);
// The same for a key as read: a function or cursor key is "tasto speciale".
std::string pressedKeyName(std::string_view cp437Key);

// The trend sets the average speed of the recent valid exercises (half of them, at most
// the last 100, some ten days of practice) against as many before them; fewer than six
// exercises give none, and a change within 5% is steady.
inline constexpr int kFewestForTrend = 6;
inline constexpr int kMostRecentForTrend = 100;
inline constexpr double kSteadyPercent = 5;

}  // namespace quarvento
