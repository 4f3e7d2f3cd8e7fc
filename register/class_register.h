#pragma once
// The teacher's register: one summary per pupil archive of a folder, from the archive and
// the history beside it, with the class list and the class's goal when the folder has them.
// Texts are UTF-8, ready for the terminal, a sheet or a page. Nothing here writes anywhere.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pupil/class_goal.h"
#include "pupil/pupil_record.h"
#include "pupil/weak_keys.h"

namespace quarvento {

// The class list: one pupil's name a line, UTF-8 or Latin-1.
inline constexpr std::string_view kClassListFileName = "elenco.txt";

// The days the register looks at (day numbers, class_goal.h), both ends included. The last
// is also the day the register is seen from ("fermo da 20 giorni"); without one, the last
// day any pupil of the folder practised.
struct RegisterPeriod {
  std::optional<int> from, to;
};

// One day of practice: the average of its valid exercises. Small, for a school of pupils.
// The speed is of the timed exercises only: one typed in the DSA mode showed no clock.
struct PracticeDay {
  int day = 0;  // day number
  float speed = 0;
  float errors = 0;
  int exercises = 0;
  int timedExercises = 0;
  long rightKeys = 0, typedKeys = 0;
};

enum class Trend { unknown, rising, steady, falling };

// Whether the pupil is on the class list (elenco.txt), when the folder has one.
enum class Listing { noList, listed, notListed, notStarted };

struct KeyMistakes {
  char key = 0;  // code page 437
  int wrong = 0;
};

struct PupilSummary {
  std::string fileName;  // the archive, as named on disk; empty for a pupil not started
  std::string name;      // the name as typed, when the history has it; else the file's base
  // Works in the DSA mode, as the file beside the archive says (pupil/dsa_mode.h): shown by
  // accuracy, with no speed figure, its trend that of its accuracy.
  bool dsa = false;
  std::vector<std::string> problems;  // what is wrong with the files, in Italian
  bool archiveUnreadable = false;     // empty or damaged: nothing of it can be shown
  std::optional<int> lesson;          // none when the archive is damaged or has no settings
  std::optional<ScoreEntry> best;     // the fastest valid timed result of the period; none in the DSA mode
  int exercises = 0;                  // valid ones of the period, from the history
  int invalidResults = 0;             // of the period, left out of every figure
  double minutes = 0;
  double minutesAWeek = 0;            // over the weeks of the period (from the first day)
  long typedKeys = 0;                 // keystrokes of the valid exercises, wrong ones included
  long rightKeys = 0;
  std::optional<double> accuracyPercent;  // right keys out of all
  std::optional<double> earlierAccuracyPercent, recentAccuracyPercent;
  std::string lastDay;                // dd/mm/yyyy of the last practice, empty without any
  std::optional<int> lastPracticeDay, firstPracticeDay;  // day numbers, in the period
  std::optional<int> idleDays;        // days from the last practice to the period's end
  Trend trend = Trend::unknown;
  double trendPercent = 0;            // recent speeds against earlier ones; in the DSA mode
                                      // recent accuracy against earlier, in points
  std::vector<KeyMistakes> mistakes;  // every key that went wrong, by key
  std::vector<KeyFigures> weakKeys;   // by the rule of weak keys, weakest first
  std::vector<PracticeDay> days;      // oldest first
  std::optional<int> goalReachedOn;   // day number of the first result that met the goal
  std::optional<GoalState> goal;      // when the class has a goal
  Listing listing = Listing::noList;
  std::vector<std::string> toFollow;  // why the teacher should look at this pupil
};

struct ClassWeakKey {
  char key = 0;  // code page 437
  int pupils = 0;
};

struct ClassRegister {
  // Those to follow first, then the others and those not started by name, then the
  // archives that cannot be read.
  std::vector<PupilSummary> pupils;
  std::vector<ClassWeakKey> weakKeys;  // weak for most pupils first
  std::optional<int> classLesson;      // the lesson of the class: the pupils' median
  std::optional<ClassGoal> goal;
  bool hasClassList = false;
  RegisterPeriod period;
  int seenOn = 0;                      // the day the register is seen from
  std::vector<std::string> notices;    // what is wrong with elenco.txt or obiettivo.txt
};

// The summary of one pupil from the bytes of the archive, of its history (none when the
// pupil has no history yet) and of its DSA mode's file (none without one), over the period
// (the whole history without one).
//
// Whether a pupil works in the DSA mode is what its .dsa file says, not its history: the
// file is the setting as it stands, chosen with the pupil and turned off only in the
// preferences, there from the first start with --dsa before any phrase, while a history
// may hold lines of both kinds, or have lost its oldest ones. The history's lines of the
// mode tell which results had no clock: those never make a speed figure, for any pupil.
// A result of the mode, or any result of a pupil of the mode, meets the class goal by its
// lesson alone.
PupilSummary summarizePupil(std::string fileName, std::string_view archiveBytes,
                            std::optional<std::string_view> historyBytes,
                            const RegisterPeriod& period = {},
                            const std::optional<ClassGoal>& goal = std::nullopt,
                            std::optional<std::string_view> dsaModeBytes = std::nullopt);

// The class from its pupils' summaries and the bytes of elenco.txt and obiettivo.txt, if
// the folder has them: the list matched, who to follow, the weak keys, the order.
ClassRegister assembleClassRegister(std::vector<PupilSummary> pupils,
                                    std::optional<std::string_view> classListBytes,
                                    const ClassGoalReading& goal, const RegisterPeriod& period);

// Every *.rec of the folder, with its elenco.txt and obiettivo.txt; a file that cannot be
// read is listed with what is wrong. Throws std::runtime_error (Italian) when the folder
// itself cannot be read.
ClassRegister buildClassRegister(const std::filesystem::path& folder,
                                 const RegisterPeriod& period = {});

// Orders names as an Italian reader expects: case and accents aside, then as written.
bool comesBefore(std::string_view utf8Name, std::string_view otherUtf8Name);

// The initial of a name for an index, accents and case aside: 'a' to 'z', or '#'.
char initialLetter(std::string_view utf8Name);

// The trend sets the average speed of the recent valid exercises (half of them, at most
// the last 100, some ten days of practice) against as many before them; fewer than six
// exercises give none, and a change within 5% is steady. Accuracy is compared the same way.
inline constexpr int kFewestForTrend = 6;
inline constexpr int kMostRecentForTrend = 100;
inline constexpr double kSteadyPercent = 5;
// A DSA pupil's trend is its accuracy's: steady within this many points.
inline constexpr double kSteadyAccuracyPoints = 2;

// Who to follow: no practice for this many days, this many lessons behind the class, or an
// accuracy down by this many points.
inline constexpr int kIdleDaysToFollow = 14;
inline constexpr int kLessonsBehindToFollow = 3;
inline constexpr double kAccuracyDropToFollow = 3;

}  // namespace quarvento
