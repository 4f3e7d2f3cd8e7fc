/*
 * Builds a summary of each pupil and a register of the class from a folder of archives.
 * buildClassRegister lists the folder, reads the class list and the goal, and hands the archives
 * to summarizeAll, whose threads bring each pupil's files to summarizePupil as bytes. There the
 * archive is read before the history, both filling the same PupilSummary. assembleClassRegister
 * then matches the list, fixes the day the class is seen on, derives what depends on it and sorts.
 * Trouble with an archive, history, list or goal becomes a text in the result; a folder that
 * cannot be opened throws.
 */
#include "register/class_register.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <map>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "pupil/archive_format.h"
#include "pupil/dsa_mode.h"
#include "text/cp437.h"
#include "pupil/history_format.h"
#include "pupil/result_validity.h"
#include "text/teacher_text.h"

namespace quarvento {
namespace {

constexpr std::string_view kArchiveExtension = ".rec";
constexpr std::uintmax_t kLargestArchive = 64 * 1024;
constexpr std::uintmax_t kLargestHistory = 4 * kHistoryLimitBytes;
constexpr std::size_t kMostWorkers = 4;
constexpr std::size_t kFewestPupilsAWorker = 8;

std::string lowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// "ANNA.REC" gives "ANNA", and ".rec" gives an empty name, which summarizePupil replaces.
std::string withoutArchiveExtension(std::string_view fileName) {
  if (fileName.size() >= kArchiveExtension.size() &&
      lowerAscii(std::string(fileName.substr(fileName.size() - kArchiveExtension.size()))) ==
          kArchiveExtension)
    fileName.remove_suffix(kArchiveExtension.size());
  return std::string(fileName);
}

// Both ends belong to the period and a missing end leaves it open. A result without a readable day
// is outside every period, even one open at both ends.
bool inPeriod(std::optional<int> day, const RegisterPeriod& period) {
  return day && (!period.from || *day >= *period.from) && (!period.to || *day <= *period.to);
}

// A better result of the period, of the table or of the history, takes the place of `best`.
void keepBest(std::optional<ScoreEntry>& best, const ScoreEntry& candidate) {
  if (candidate.speed > 0 && isHumanResult(candidate.speed) && (!best || candidate.speed > best->speed))
    best = candidate;
}

void keepEarliest(std::optional<int>& earliest, std::optional<int> day) {
  if (day && (!earliest || *day < *earliest)) earliest = day;
}

// The class goal as a result meets it: by the lesson alone for one of the DSA mode.
bool resultMeetsGoal(const PupilSummary& pupil, const ClassGoal& goal, int lesson, double speed, bool typedInMode) {
  return meetsGoal(goal, lesson, pupil.dsa || typedInMode ? goal.speed : speed);
}

// Needs pupil.dsa already set. It sets the best result, the practice days and the goal day that
// readHistory then extends, and marks the archive unreadable when it is empty or does not decode.
void readArchive(PupilSummary& pupil, std::string_view bytes, const RegisterPeriod& period,
                 const std::optional<ClassGoal>& goal) {
  if (bytes.empty()) {
    // This stays the pupil's first problem: summarizeFiles overwrites the front entry with the
    // cause when the file could not be read at all.
    pupil.problems.push_back("l'archivio è vuoto");
    pupil.archiveUnreadable = true;
    return;
  }
  PupilRecord fresh;
  startNewArchive(fresh);
  ArchiveReading reading = decodeArchive(bytes, fresh);
  if (reading.fault) {
    pupil.problems.push_back("archivio danneggiato, " + describeFault(*reading.fault));
    pupil.archiveUnreadable = true;
    return;
  }
  if (reading.hasSettings)
    pupil.lesson = reading.pupil.lessonNumber;
  else
    pupil.problems.push_back("archivio di sole 10 righe (formato vecchio): la lezione non c'è");
  for (const ScoreEntry& entry : reading.pupil.scoreTable) {
    std::optional<int> day = dayNumber(entry.date);
    if (!inPeriod(day, period) || entry.speed <= 0 || !isHumanResult(entry.speed)) continue;
    if (!pupil.dsa) keepBest(pupil.best, entry);
    if (!pupil.lastPracticeDay || *day > *pupil.lastPracticeDay) pupil.lastPracticeDay = day;
    keepEarliest(pupil.firstPracticeDay, day);
    // A row of the table carries no mark of the mode, hence the false: only the pupil's own flag
    // can waive the speed here.
    if (goal && resultMeetsGoal(pupil, *goal, entry.lesson, entry.speed, false))
      keepEarliest(pupil.goalReachedOn, day);
  }
}

// The average of `values` from `from`, `span` of them.
double averageOf(const std::vector<double>& values, std::size_t from, std::size_t span) {
  // The caller keeps from + span within values and span above zero; both callers stop before this
  // when trendSpan returns 0.
  double sum = 0;
  for (std::size_t i = from; i < from + span; ++i) sum += values[i];
  return sum / static_cast<double>(span);
}

// The recent exercises against as many before them: half of them, at most the last 100.
std::size_t trendSpan(std::size_t count) {
  // Halving rounds down, so two spans always fit and count - 2 * span in the callers cannot wrap
  // below zero. With 250 values and a span of 100, indexes 150 to 249 are set against 50 to 149.
  if (count < static_cast<std::size_t>(kFewestForTrend)) return 0;
  return std::min<std::size_t>(kMostRecentForTrend, count / 2);
}

void setTrend(PupilSummary& pupil, double change, double steady) {
  pupil.trendPercent = change;
  if (change > steady)
    pupil.trend = Trend::rising;
  else if (change < -steady)
    pupil.trend = Trend::falling;
  else
    pupil.trend = Trend::steady;
}

void findTrend(PupilSummary& pupil, const std::vector<double>& speeds) {
  std::size_t count = speeds.size(), span = trendSpan(count);
  if (span == 0) return;
  double recent = averageOf(speeds, count - span, span), earlier = averageOf(speeds, count - 2 * span, span);
  setTrend(pupil, earlier > 0 ? (recent - earlier) / earlier * 100 : 0, kSteadyPercent);
}

// Accuracy of each exercise, recent against earlier as for the trend; for a pupil of the
// DSA mode, the trend itself, in points.
void findAccuracyTrend(PupilSummary& pupil, const std::vector<double>& accuracies) {
  std::size_t count = accuracies.size(), span = trendSpan(count);
  if (span == 0) return;
  pupil.recentAccuracyPercent = averageOf(accuracies, count - span, span);
  pupil.earlierAccuracyPercent = averageOf(accuracies, count - 2 * span, span);
  // From 90 to 94 percent is a change of 4 points. readHistory calls findTrend only for a pupil
  // outside the mode, so this never overwrites a trend by speed.
  if (pupil.dsa) setTrend(pupil, *pupil.recentAccuracyPercent - *pupil.earlierAccuracyPercent, kSteadyAccuracyPoints);
}

// The name typed at the last exercise, when it is the one the archive is named after.
void takeTypedName(PupilSummary& pupil, const std::vector<HistoryEntry>& entries) {
  if (entries.empty() || entries.back().pupilName.empty()) return;
  const std::string& typed = entries.back().pupilName;
  // The typed name is in code page 437, one byte a character, so substr cuts after 8 characters
  // and never inside a letter. When the two differ, the pupil keeps the name taken from the file.
  if (typed.substr(0, 8) == cp437::fromUtf8(pupil.name)) pupil.name = cp437::toUtf8(typed);
}

// speed and errors hold sums until readHistory divides them. They need separate counts, as a
// result of the mode adds errors but no speed.
void addToDay(std::map<int, PracticeDay>& days, int dayNumber, const HistoryEntry& entry, long typed) {
  PracticeDay& day = days[dayNumber];
  day.day = dayNumber;
  if (!entry.dsa) {
    day.speed += static_cast<float>(entry.speed);
    ++day.timedExercises;
  }
  day.errors += static_cast<float>(entry.errors);
  day.rightKeys += entry.length;
  day.typedKeys += typed;
  ++day.exercises;
}

// Goes through the entries once, gathering the pupil's totals, the speeds and accuracies in the
// order of the file, a sum for each day and the key tallies; averages and trends follow when the
// loop is over.
void readHistory(PupilSummary& pupil, std::string_view bytes, const RegisterPeriod& period,
                 const std::optional<ClassGoal>& goal) {
  HistoryReading reading = decodeHistory(bytes);
  int damaged = reading.damagedLines;
  std::vector<double> speeds, accuracies;
  std::map<int, PracticeDay> days;
  KeyRecord keys;
  double seconds = 0;
  for (const HistoryEntry& entry : reading.entries) {
    std::optional<int> day = dayNumber(entry.date);
    if (!day) {
      ++damaged;
      continue;
    }
    // The period is checked before validity, so that invalidResults counts only results of the
    // period.
    if (!inPeriod(day, period)) continue;
    if (!countsAsPersonsResult(entry)) {
      ++pupil.invalidResults;
      continue;
    }
    ++pupil.exercises;
    seconds += entry.seconds;
    bool timed = !entry.dsa && !pupil.dsa;
    if (timed) speeds.push_back(entry.speed);
    // The length counts as right keys and the errors come on top: 40 characters with 10 errors are
    // 50 keys typed and 80 percent accuracy. Negative errors count as none.
    long typed = entry.length + std::max(0, entry.errors);
    pupil.typedKeys += typed;
    pupil.rightKeys += entry.length;
    if (typed > 0) accuracies.push_back(100.0 * entry.length / static_cast<double>(typed));
    addToDay(days, *day, entry, typed);
    keys.add(entry);
    if (timed)
      keepBest(pupil.best, ScoreEntry{.speed = static_cast<float>(entry.speed), .date = entry.date,
                                      .errors = static_cast<float>(entry.errors),
                                      .lesson = static_cast<std::int16_t>(entry.lesson)});
    if (goal && resultMeetsGoal(pupil, *goal, entry.lesson, entry.speed, entry.dsa))
      keepEarliest(pupil.goalReachedOn, day);
  }
  if (damaged > 0)
    pupil.problems.push_back("storia: " + std::to_string(damaged) +
                             (damaged == 1 ? " riga illeggibile tralasciata"
                                           : " righe illeggibili tralasciate"));
  pupil.minutes = seconds / 60;
  // This weighs by keys, so a long exercise counts for more, while in accuracies each exercise
  // weighs the same.
  if (pupil.typedKeys > 0) pupil.accuracyPercent = 100.0 * pupil.rightKeys / pupil.typedKeys;
  pupil.days.reserve(days.size());
  // Every day in the map has at least one exercise, as addToDay creates the day and counts in one
  // go, but it may have no timed one. The map runs by day number, so pupil.days comes out in date
  // order, and front and back below are the first and last day.
  for (auto& [number, day] : days) {
    if (day.timedExercises > 0) day.speed /= static_cast<float>(day.timedExercises);
    day.errors /= static_cast<float>(day.exercises);
    pupil.days.push_back(day);
  }
  if (!pupil.days.empty()) {
    if (!pupil.lastPracticeDay || pupil.days.back().day > *pupil.lastPracticeDay)
      pupil.lastPracticeDay = pupil.days.back().day;
    keepEarliest(pupil.firstPracticeDay, pupil.days.front().day);
  }
  for (const KeyFigures& key : keys.allKeys())
    if (key.wrong > 0) pupil.mistakes.push_back({.key = key.key, .wrong = key.wrong});
  pupil.weakKeys = keys.weakKeys();
  for (KeyFigures& key : pupil.weakKeys)
    if (key.pressedInstead.size() > 1) key.pressedInstead.resize(1);
  if (!pupil.dsa) findTrend(pupil, speeds);
  findAccuracyTrend(pupil, accuracies);
  // All the entries decoded are passed, also those outside the period: the last name typed holds
  // whatever the period.
  takeTypedName(pupil, reading.entries);
}

// The bytes of a file read through one descriptor: a save that renames a new file over it
// meanwhile leaves this one whole where the system keeps a replaced file for those who hold
// it open. Nothing when the file changed while read, or went (a FUSE driver may free it).
std::optional<std::string> bytesOnce(int fd, std::uintmax_t largest, std::string& problem) {
  // There are two ways to fail: nothing with problem still empty lets fileBytes try again, nothing
  // with problem set ends its attempts.
  struct stat before {}, after {};
  if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(before.st_size) > largest) {
    problem = "il file è troppo grande (" + std::to_string(before.st_size / 1024) + " KB)";
    return std::nullopt;
  }
  // An empty file gives an empty string, not nothing, so the pupil's problem says that the archive
  // is empty rather than unreadable.
  std::string bytes(static_cast<std::size_t>(before.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Size and modification time must match those taken before the first read, or the bytes may mix
  // two saves.
  if (::fstat(fd, &after) != 0 || got != bytes.size() || after.st_size != before.st_size ||
      after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)
    return std::nullopt;
  return bytes;
}

// Reads a whole file, at most `largest` bytes; nothing when it cannot be read. One that a
// save changed while it was read is opened and read again: a save never looks like damage.
std::optional<std::string> fileBytes(const std::filesystem::path& path, std::uintmax_t largest,
                                     std::string& problem) {
  constexpr int kTries = 20;
  for (int tries = 0; tries < kTries; ++tries) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path, and O_NONBLOCK keeps open
    // from waiting on a pipe that has no writer; bytesOnce then turns down what is not a regular
    // file.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // A FUSE driver (exfat-fuse) may take the old file away a moment before the new one
    // takes its name.
    if (fd < 0 && errno == ENOENT) {
      // 20 tries with 2 ms each hold up a file that is really missing for some 40 ms; the callers
      // check that an optional file exists before they come here.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    if (fd < 0) break;
    std::optional<std::string> bytes = bytesOnce(fd, largest, problem);
    ::close(fd);
    // problem must be empty on entry, since a text left in it would end the loop at the first
    // failure.
    if (bytes || !problem.empty()) return bytes;
  }
  if (problem.empty()) problem = "il file non si legge";
  return std::nullopt;
}

// The file of that name in the folder, written composed or decomposed ("Nicolò" as one
// letter, or as an o and a combining accent, as some copy tools write it).
std::filesystem::path inEitherForm(const std::filesystem::path& path) {
  std::error_code failure;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, failure))) return path;
  // A name of plain letters has one form only: no need to read the folder, which for a school
  // of pupils without a .dsa file, each, would be read thousands of times.
  std::string name = path.filename().string();
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return path;
  // Both sides of the comparison are composed, so it does not matter which form the archive or the
  // other file uses.
  std::string wanted = cp437::composedUtf8(name);
  std::filesystem::directory_iterator entries(path.parent_path().empty() ? "." : path.parent_path(), failure);
  if (failure) return path;
  for (const auto& entry : entries)
    if (cp437::composedUtf8(entry.path().filename().string()) == wanted) return entry.path();
  return path;
}

// Any name ending in .rec, also ".rec" of a pupil who typed no name, or ".x.rec".
bool isArchiveName(const std::filesystem::path& path) {
  std::string name = lowerAscii(path.filename().string());
  return name.ends_with(kArchiveExtension);
}

// Turns one archive's path into a summary: the history and the mode file are sought beside it
// under the same name, and summarizePupil gets only bytes. A missing history or mode file adds no
// problem to the pupil.
PupilSummary summarizeFiles(const std::filesystem::path& archive, const RegisterPeriod& period,
                            const std::optional<ClassGoal>& goal) {
  std::string fileName = archive.filename().string();
  std::string problem;
  std::optional<std::string> archiveBytes = fileBytes(archive, kLargestArchive, problem);
  std::filesystem::path history = inEitherForm(
      archive.parent_path() / (withoutArchiveExtension(fileName) + std::string(kHistoryExtension)));
  std::optional<std::string> historyBytes;
  std::string historyProblem;
  std::error_code failure;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(history, failure)))
    historyBytes = fileBytes(history, kLargestHistory, historyProblem);
  std::filesystem::path dsaMode = inEitherForm(
      archive.parent_path() / (withoutArchiveExtension(fileName) + std::string(kDsaModeExtension)));
  std::optional<std::string> dsaModeBytes;
  std::string dsaModeProblem;  // unreadable, the mode is off, as for the program
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(dsaMode, failure)))
    dsaModeBytes = fileBytes(dsaMode, kLargestArchive, dsaModeProblem);
  // The views point into the strings above, which outlive the call to summarizePupil.
  auto view = [](const std::optional<std::string>& bytes) {
    return bytes ? std::optional<std::string_view>(*bytes) : std::nullopt;
  };
  PupilSummary pupil = summarizePupil(fileName, archiveBytes ? *archiveBytes : std::string_view(),
                                      view(historyBytes), period, goal, view(dsaModeBytes));
  // An archive that could not be read reaches readArchive as an empty view, which adds a problem
  // before anything else does, so front() exists and the real cause replaces it.
  if (!archiveBytes) pupil.problems.front() = "archivio: " + problem;
  if (!historyProblem.empty()) pupil.problems.push_back("storia: " + historyProblem);
  return pupil;
}

// Each pupil's files are read apart from the others': a class shares the work out.
std::vector<PupilSummary> summarizeAll(const std::vector<std::filesystem::path>& archives,
                                       const RegisterPeriod& period,
                                       const std::optional<ClassGoal>& goal) {
  // The vector has its full size before any thread starts and each index is handed out once, so
  // every thread writes to elements of its own without a lock, and the order follows archives.
  std::vector<PupilSummary> pupils(archives.size());
  std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers);
  // Rounded up: 20 archives make (20 + 7) / 8 = 3 workers at most, and 8 or fewer stay with one.
  workers = std::min(workers, (archives.size() + kFewestPupilsAWorker - 1) / kFewestPupilsAWorker);
  std::atomic<std::size_t> next = 0;
  auto work = [&] {
    for (std::size_t i; (i = next++) < archives.size();) pupils[i] = summarizeFiles(archives[i], period, goal);
  };
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread is a worker too; with no archives workers is 0 and no
  // thread starts.
  for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  return pupils;
}

void appendFolded(std::u32string& out, char32_t c) {
  // The two strings pair by position and must keep equal length. Accented capitals go straight to
  // plain small letters, as È to e.
  static constexpr std::u32string_view kAccented =
      U"àáâäãåèéêëìíîïòóôöõùúûüçñÀÁÂÄÃÅÈÉÊËÌÍÎÏÒÓÔÖÕÙÚÛÜÇÑ";
  static constexpr std::u32string_view kPlain =
      U"aaaaaaeeeeiiiiooooouuuucnaaaaaaeeeeiiiiooooouuuucn";
  std::size_t at = kAccented.find(c);
  if (at != std::u32string_view::npos) c = kPlain[at];
  if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
  out += c;
}

std::u32string foldedName(std::string_view utf8) {
  std::u32string folded;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the data bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. For
    // è, the bytes C3 A8, that gives 3, and the loop then makes 3 << 6 | 0x28 = 0xE8.
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    appendFolded(folded, c);
    i += length;
  }
  return folded;
}


// The first 8 characters, as the program names an archive after the name typed.
std::u32string archiveKey(std::string_view utf8Name) { return foldedName(utf8Name).substr(0, 8); }

std::vector<std::string> classListNames(std::string_view bytes) {
  std::string text = teacherTextAsUtf8(bytes);
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string name = text.substr(start, end - start);
    start = end + 1;
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t')) name.pop_back();
    std::size_t first = name.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    names.push_back(name.substr(first));
  }
  return names;
}

// Each name of the list finds its archive: by the whole name typed first, then by the 8
// characters the archive is named after; the list's names left over have not started.
void matchClassList(std::vector<PupilSummary>& pupils, const std::vector<std::string>& names) {
  // found marks the names already settled and listing the archives already taken, so that each
  // name gets one archive at most and each archive one name.
  std::vector<bool> found(names.size(), false);
  for (PupilSummary& pupil : pupils) pupil.listing = Listing::notListed;
  auto match = [&](auto sameName) {
    for (std::size_t n = 0; n < names.size(); ++n)
      for (PupilSummary& pupil : pupils)
        if (!found[n] && pupil.listing == Listing::notListed && sameName(names[n], pupil)) {
          pupil.listing = Listing::listed;
          found[n] = true;
        }
  };
  // Whole names go first for the sake of pupils whose first 8 letters agree: Alessandra and
  // Alessandro both shorten to alessand, and the order of the list would otherwise decide whose
  // archive it is.
  match([](const std::string& name, const PupilSummary& pupil) {
    return foldedName(name) == foldedName(pupil.name);
  });
  for (std::size_t n = 0; n < names.size(); ++n)
    for (PupilSummary& pupil : pupils)
      if (!found[n] && pupil.listing == Listing::notListed &&
          archiveKey(names[n]) == foldedName(withoutArchiveExtension(pupil.fileName))) {
        pupil.listing = Listing::listed;
        found[n] = true;
        // An archive without a history knows only its 8 characters: the list has the name.
        if (pupil.name == withoutArchiveExtension(pupil.fileName)) pupil.name = names[n];
      }
  for (std::size_t n = 0; n < names.size(); ++n)
    if (!found[n]) {
      PupilSummary notStarted;
      notStarted.name = names[n];
      notStarted.listing = Listing::notStarted;
      pupils.push_back(std::move(notStarted));
      found[n] = true;  // a name written twice is one pupil
      for (std::size_t m = n + 1; m < names.size(); ++m)
        if (foldedName(names[m]) == foldedName(names[n])) found[m] = true;
    }
}

bool hasFigures(const PupilSummary& pupil) {
  return !pupil.archiveUnreadable && pupil.listing != Listing::notStarted;
}

std::optional<int> medianLesson(const std::vector<PupilSummary>& pupils) {
  std::vector<int> lessons;
  for (const PupilSummary& pupil : pupils)
    if (hasFigures(pupil) && pupil.lesson) lessons.push_back(*pupil.lesson);
  if (lessons.size() < 3) return std::nullopt;  // two pupils make no class to be behind
  // For an even count this takes the upper of the two middle lessons: 3, 5, 8, 9 gives 8.
  // nth_element puts just that position right and need not sort the rest.
  std::nth_element(lessons.begin(), lessons.begin() + lessons.size() / 2, lessons.end());
  return lessons[lessons.size() / 2];
}

std::string wholePercent(double value) { return std::to_string(std::lround(value)) + "%"; }

// Runs once idleDays and the class lesson are known. Each reason needs its own figures and is left
// out when they are missing; a pupil can collect all three.
void findWhoToFollow(PupilSummary& pupil, std::optional<int> classLesson) {
  if (!hasFigures(pupil)) return;
  if (pupil.idleDays && *pupil.idleDays >= kIdleDaysToFollow)
    pupil.toFollow.push_back("fermo da " + std::to_string(*pupil.idleDays) + " giorni");
  if (classLesson && pupil.lesson && *pupil.lesson <= *classLesson - kLessonsBehindToFollow)
    pupil.toFollow.push_back("alla lezione " + std::to_string(*pupil.lesson) + ", la classe alla " +
                             std::to_string(*classLesson));
  if (pupil.earlierAccuracyPercent && pupil.recentAccuracyPercent &&
      *pupil.earlierAccuracyPercent - *pupil.recentAccuracyPercent >= kAccuracyDropToFollow)
    pupil.toFollow.push_back("precisione in calo (da " + wholePercent(*pupil.earlierAccuracyPercent) +
                             " a " + wholePercent(*pupil.recentAccuracyPercent) + ")");
}

// The weeks of the period for a pupil: from its first day, or the pupil's first practice,
// to its last; a week at least.
double weeksOf(const PupilSummary& pupil, const RegisterPeriod& period, int seenOn) {
  std::optional<int> first = period.from ? period.from : pupil.firstPracticeDay;
  if (!first) return 1;
  // Both ends count: from day 100 to day 113 is 14 days, 2 weeks. The floor of 1 also keeps the
  // division in assembleClassRegister away from zero.
  return std::max(1.0, (seenOn - *first + 1) / 7.0);
}

std::vector<ClassWeakKey> classWeakKeys(const std::vector<PupilSummary>& pupils) {
  std::map<unsigned char, int> counts;
  for (const PupilSummary& pupil : pupils)
    for (const KeyFigures& key : pupil.weakKeys) ++counts[static_cast<unsigned char>(key.key)];
  std::vector<ClassWeakKey> keys;
  for (auto [key, count] : counts) keys.push_back({.key = static_cast<char>(key), .pupils = count});
  std::stable_sort(keys.begin(), keys.end(),
                   [](const ClassWeakKey& a, const ClassWeakKey& b) { return a.pupils > b.pupils; });
  return keys;
}

// Where a pupil stands in the table: to follow, the others, not started, unreadable.
int placeOf(const PupilSummary& pupil) {
  // findWhoToFollow gives no reasons to pupils not started or unreadable, so this first test never
  // takes them. It must have run before the sort.
  if (!pupil.toFollow.empty()) return 0;
  if (pupil.listing == Listing::notStarted) return 2;
  if (pupil.archiveUnreadable) return 3;
  return 1;
}

// Nothing with problem empty means that no regular file of that name is there, which is allowed;
// nothing with a text means that it could not be read.
std::optional<std::string> smallFileBytes(const std::filesystem::path& path, std::string& problem) {
  std::error_code failure;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, failure))) return std::nullopt;
  return fileBytes(path, kLargestArchive, problem);
}
}  // namespace

bool comesBefore(std::string_view name, std::string_view other) {
  std::u32string a = foldedName(name), b = foldedName(other);
  // Names that fold alike, as Nicolò and nicolo, fall back to their bytes, so that two different
  // names always have an order.
  if (a != b) return a < b;
  return name < other;
}

char initialLetter(std::string_view name) {
  std::u32string folded = foldedName(name);
  return !folded.empty() && folded[0] >= U'a' && folded[0] <= U'z' ? static_cast<char>(folded[0]) : '#';
}

PupilSummary summarizePupil(std::string fileName, std::string_view archiveBytes,
                            std::optional<std::string_view> historyBytes,
                            const RegisterPeriod& period, const std::optional<ClassGoal>& goal,
                            std::optional<std::string_view> dsaModeBytes) {
  PupilSummary pupil;
  // The mode and the name are set first: readArchive and readHistory ask for pupil.dsa, and
  // takeTypedName compares with pupil.name.
  pupil.dsa = dsaModeBytes && decodeDsaMode(*dsaModeBytes);
  pupil.name = withoutArchiveExtension(fileName);
  if (pupil.name.empty()) pupil.name = "(senza nome)";
  pupil.fileName = std::move(fileName);
  readArchive(pupil, archiveBytes, period, goal);
  if (historyBytes) readHistory(pupil, *historyBytes, period, goal);
  // An unreadable archive leaves the pupil without a best result, even one the history gave; the
  // other figures of the history stay.
  if (pupil.archiveUnreadable) pupil.best.reset();
  if (pupil.lastPracticeDay) pupil.lastDay = dateOfDay(*pupil.lastPracticeDay);
  return pupil;
}

ClassRegister assembleClassRegister(std::vector<PupilSummary> pupils,
                                    std::optional<std::string_view> classListBytes,
                                    const ClassGoalReading& goal, const RegisterPeriod& period) {
  ClassRegister result;
  result.period = period;
  result.goal = goal.goal;
  if (!goal.problem.empty()) result.notices.push_back(goal.problem);
  if (classListBytes) {
    result.hasClassList = true;
    std::vector<std::string> names = classListNames(*classListBytes);
    if (names.empty()) result.notices.push_back("elenco.txt non ha nomi");
    // Must precede the median and the loop below: it adds the pupils not started and sets the
    // listing that hasFigures looks at.
    matchClassList(pupils, names);
  }
  // With no last day given, the class is seen on the latest practice day of its pupils and not on
  // today's date, so idle days do not grow while nobody practises.
  if (period.to) {
    result.seenOn = *period.to;
  } else {
    for (const PupilSummary& pupil : pupils)
      if (pupil.lastPracticeDay) result.seenOn = std::max(result.seenOn, *pupil.lastPracticeDay);
  }
  result.classLesson = medianLesson(pupils);
  for (PupilSummary& pupil : pupils) {
    if (pupil.lastPracticeDay) pupil.idleDays = result.seenOn - *pupil.lastPracticeDay;
    pupil.minutesAWeek = pupil.minutes / weeksOf(pupil, period, result.seenOn);
    if (result.goal && hasFigures(pupil))
      pupil.goal = goalStateOn(*result.goal, pupil.goalReachedOn, result.seenOn);
    findWhoToFollow(pupil, result.classLesson);
  }
  result.weakKeys = classWeakKeys(pupils);
  // The sort comes last, since placeOf reads toFollow. File names settle the order of equal names.
  std::sort(pupils.begin(), pupils.end(), [](const PupilSummary& a, const PupilSummary& b) {
    if (placeOf(a) != placeOf(b)) return placeOf(a) < placeOf(b);
    if (a.name != b.name) return comesBefore(a.name, b.name);
    return a.fileName < b.fileName;
  });
  result.pupils = std::move(pupils);
  return result;
}

ClassRegister buildClassRegister(const std::filesystem::path& folder, const RegisterPeriod& period) {
  std::error_code failure;
  std::filesystem::directory_iterator entries(folder, failure);
  if (failure)
    throw std::runtime_error("la cartella " + folder.string() + " non si può leggere: " +
                             (failure == std::errc::no_such_file_or_directory ? std::string("non esiste")
                              : failure == std::errc::permission_denied
                                  ? std::string("non hai il permesso di leggerla")
                              : failure == std::errc::not_a_directory ? std::string("non è una cartella")
                                                                      : failure.message()));
  std::vector<std::filesystem::path> archives;
  // Like the program, the register follows no symbolic link out of the folder.
  for (const auto& entry : entries) {
    std::error_code notRegular;
    if (isArchiveName(entry.path()) &&
        std::filesystem::is_regular_file(entry.symlink_status(notRegular)))
      archives.push_back(entry.path());
  }
  std::string listProblem, goalProblem;
  std::optional<std::string> classList = smallFileBytes(folder / kClassListFileName, listProblem);
  std::optional<std::string> goalBytes = smallFileBytes(folder / kClassGoalFileName, goalProblem);
  ClassGoalReading goal;
  if (goalBytes) goal = readClassGoal(teacherTextAsUtf8(*goalBytes));
  if (!goalProblem.empty()) goal.problem = "obiettivo.txt: " + goalProblem;
  // The goal has to be read before the archives, because the day it was reached is found while
  // each pupil's results are read.
  ClassRegister result =
      assembleClassRegister(summarizeAll(archives, period, goal.goal),
                            classList ? std::optional<std::string_view>(*classList) : std::nullopt,
                            goal, period);
  // Added here because assembleClassRegister sees only bytes, and takes a list that could not be
  // read for no list.
  if (!listProblem.empty()) result.notices.push_back("elenco.txt: " + listProblem);
  return result;
}

}  // namespace quarvento
