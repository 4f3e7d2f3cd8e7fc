#include "register/class_register.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "pupil/archive_format.h"
#include "text/cp437.h"
#include "pupil/history_format.h"
#include "pupil/result_validity.h"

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

std::string withoutArchiveExtension(std::string_view fileName) {
  if (fileName.size() >= kArchiveExtension.size() &&
      lowerAscii(std::string(fileName.substr(fileName.size() - kArchiveExtension.size()))) ==
          kArchiveExtension)
    fileName.remove_suffix(kArchiveExtension.size());
  return std::string(fileName);
}

// yyyymmdd, so that dates compare in order.
std::string sortableDate(std::string_view date) {
  if (date.size() != 10) return std::string(date);
  return std::string(date.substr(6, 4)) + std::string(date.substr(3, 2)) +
         std::string(date.substr(0, 2));
}

std::optional<ScoreEntry> bestValidResult(const ScoreTable& table) {
  std::optional<ScoreEntry> best;
  for (const ScoreEntry& entry : table)
    if (entry.speed > 0 && isHumanResult(entry.speed) && (!best || entry.speed > best->speed))
      best = entry;
  return best;
}

void readArchive(PupilSummary& pupil, std::string_view bytes) {
  if (bytes.empty()) {
    pupil.problems.push_back("l'archivio è vuoto");
    return;
  }
  PupilRecord fresh;
  startNewArchive(fresh);
  ArchiveReading reading = decodeArchive(bytes, fresh);
  if (reading.fault) {
    pupil.problems.push_back("archivio danneggiato, " + describeFault(*reading.fault));
    return;
  }
  if (reading.hasSettings)
    pupil.lesson = reading.pupil.lessonNumber;
  else
    pupil.problems.push_back("archivio di sole 10 righe (formato vecchio): la lezione non c'è");
  pupil.best = bestValidResult(reading.pupil.scoreTable);
}

void findTrend(PupilSummary& pupil, const std::vector<int>& speeds) {
  int count = static_cast<int>(speeds.size());
  if (count < kFewestForTrend) return;
  int span = std::min(kMostRecentForTrend, count / 2);
  auto average = [&](int from) {
    double sum = 0;
    for (int i = from; i < from + span; ++i) sum += speeds[i];
    return sum / span;
  };
  double recent = average(count - span), earlier = average(count - 2 * span);
  pupil.trendPercent = earlier > 0 ? (recent - earlier) / earlier * 100 : 0;
  if (pupil.trendPercent > kSteadyPercent)
    pupil.trend = Trend::rising;
  else if (pupil.trendPercent < -kSteadyPercent)
    pupil.trend = Trend::falling;
  else
    pupil.trend = Trend::steady;
}

// The name typed at the last exercise, when it is the one the archive is named after.
void takeTypedName(PupilSummary& pupil, const std::vector<HistoryEntry>& entries) {
  if (entries.empty() || entries.back().pupilName.empty()) return;
  const std::string& typed = entries.back().pupilName;
  if (typed.substr(0, 8) == cp437::fromUtf8(pupil.name)) pupil.name = cp437::toUtf8(typed);
}

void readHistory(PupilSummary& pupil, std::string_view bytes) {
  HistoryReading reading = decodeHistory(bytes);
  if (reading.damagedLines > 0)
    pupil.problems.push_back("storia: " + std::to_string(reading.damagedLines) +
                             (reading.damagedLines == 1 ? " riga illeggibile tralasciata"
                                                        : " righe illeggibili tralasciate"));
  std::vector<int> speeds;
  std::map<std::string, PracticeDay> days;  // by sortable date
  double seconds = 0;
  for (const HistoryEntry& entry : reading.entries) {
    if (!countsAsPersonsResult(entry)) {
      ++pupil.invalidResults;
      continue;
    }
    ++pupil.exercises;
    seconds += entry.seconds;
    speeds.push_back(entry.speed);
    PracticeDay& day = days[sortableDate(entry.date)];
    day.date = entry.date;
    day.speed += entry.speed;
    day.errors += entry.errors;
    ++day.exercises;
    pupil.keys.add(entry);
    // The history's line is written before the archive: a result a stop kept from the
    // table is the best all the same, so that the best and the count agree.
    if (entry.enteredTable && (!pupil.best || entry.speed > pupil.best->speed))
      pupil.best = ScoreEntry{.speed = static_cast<float>(entry.speed),
                              .date = entry.date,
                              .errors = static_cast<float>(entry.errors),
                              .lesson = static_cast<std::int16_t>(entry.lesson)};
  }
  pupil.minutes = seconds / 60;
  for (auto& [key, day] : days) {
    day.speed /= day.exercises;
    day.errors /= day.exercises;
    pupil.days.push_back(day);
  }
  if (!pupil.days.empty()) pupil.lastDay = pupil.days.back().date;
  pupil.weakKeys = pupil.keys.weakKeys();
  findTrend(pupil, speeds);
  takeTypedName(pupil, reading.entries);
}

// The bytes of a file read through one descriptor: a save that renames a new file over it
// meanwhile leaves this one whole. One that changes while read (a line appended, a file
// written over in place) is read again.
std::optional<std::string> bytesOnce(int fd, std::uintmax_t largest, std::string& problem) {
  constexpr int kTries = 5;
  for (int tries = 0; tries < kTries; ++tries) {
    struct stat before {}, after {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) break;
    if (static_cast<std::uintmax_t>(before.st_size) > largest) {
      problem = "il file è troppo grande (" + std::to_string(before.st_size / 1024) + " KB)";
      return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(before.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (::fstat(fd, &after) != 0) break;
    bool unchanged = after.st_size == before.st_size &&
                     after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                     after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    if (unchanged && got == bytes.size()) return bytes;
  }
  problem = "il file non si legge";
  return std::nullopt;
}

// Reads a whole file, at most `largest` bytes; nothing when it cannot be read.
std::optional<std::string> fileBytes(const std::filesystem::path& path, std::uintmax_t largest,
                                     std::string& problem) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    problem = "il file non si legge";
    return std::nullopt;
  }
  std::optional<std::string> bytes = bytesOnce(fd, largest, problem);
  ::close(fd);
  return bytes;
}

// The file of that name in the folder, written composed or decomposed ("Nicolò" as one
// letter, or as an o and a combining accent, as some copy tools write it).
std::filesystem::path inEitherForm(const std::filesystem::path& path) {
  std::error_code failure;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, failure))) return path;
  std::string wanted = cp437::composedUtf8(path.filename().string());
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

PupilSummary summarizeFiles(const std::filesystem::path& archive) {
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
  PupilSummary pupil = summarizePupil(fileName, archiveBytes ? *archiveBytes : std::string_view(),
                                      historyBytes ? std::optional<std::string_view>(*historyBytes)
                                                   : std::nullopt);
  if (!archiveBytes) pupil.problems.front() = "archivio: " + problem;
  if (!historyProblem.empty()) pupil.problems.push_back("storia: " + historyProblem);
  return pupil;
}

// Each pupil's files are read apart from the others': a class shares the work out.
std::vector<PupilSummary> summarizeAll(const std::vector<std::filesystem::path>& archives) {
  std::vector<PupilSummary> pupils(archives.size());
  std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostWorkers);
  workers = std::min(workers, (archives.size() + kFewestPupilsAWorker - 1) / kFewestPupilsAWorker);
  std::atomic<std::size_t> next = 0;
  auto work = [&] {
    for (std::size_t i; (i = next++) < archives.size();) pupils[i] = summarizeFiles(archives[i]);
  };
  std::vector<std::thread> threads;
  for (std::size_t w = 1; w < workers; ++w) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
  return pupils;
}

void appendFolded(std::u32string& out, char32_t c) {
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
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    appendFolded(folded, c);
    i += length;
  }
  return folded;
}

}  // namespace

bool comesBefore(std::string_view name, std::string_view other) {
  std::u32string a = foldedName(name), b = foldedName(other);
  if (a != b) return a < b;
  return name < other;
}

std::string keyName(char key) {
  if (key == ' ') return "spazio";
  if (key == '\r') return "Invio";
  if (key == ',') return "virgola";
  if (key == '.') return "punto";
  if (key == '\'') return "apostrofo";
  return cp437::toUtf8(std::string_view(&key, 1));
}

std::string pressedKeyName(std::string_view key) {
  return key.size() == 1 ? keyName(key[0]) : "tasto speciale";
}

PupilSummary summarizePupil(std::string fileName, std::string_view archiveBytes,
                            std::optional<std::string_view> historyBytes) {
  PupilSummary pupil;
  pupil.name = withoutArchiveExtension(fileName);
  if (pupil.name.empty()) pupil.name = "(senza nome)";
  pupil.fileName = std::move(fileName);
  readArchive(pupil, archiveBytes);
  if (historyBytes) readHistory(pupil, *historyBytes);
  return pupil;
}

ClassRegister buildClassRegister(const std::filesystem::path& folder) {
  std::error_code failure;
  std::filesystem::directory_iterator entries(folder, failure);
  if (failure)
    throw std::runtime_error("la cartella " + folder.string() + " non si può leggere: " +
                             (failure == std::errc::no_such_file_or_directory
                                  ? std::string("non esiste")
                                  : failure.message()));
  std::vector<std::filesystem::path> archives;
  // Like the program, the register follows no symbolic link out of the folder.
  for (const auto& entry : entries) {
    std::error_code notRegular;
    if (isArchiveName(entry.path()) &&
        std::filesystem::is_regular_file(entry.symlink_status(notRegular)))
      archives.push_back(entry.path());
  }
  ClassRegister result;
  result.pupils = summarizeAll(archives);
  KeyRecord classKeys;
  for (const PupilSummary& pupil : result.pupils) classKeys.add(pupil.keys);
  result.weakKeys = classKeys.weakKeys();
  std::sort(result.pupils.begin(), result.pupils.end(),
            [](const PupilSummary& a, const PupilSummary& b) {
              if (a.name != b.name) return comesBefore(a.name, b.name);
              return a.fileName < b.fileName;
            });
  return result;
}

}  // namespace quarvento
