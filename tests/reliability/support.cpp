/*
 * Sets up the folder, files and keys that the reliability tests use, and judges what a run left on
 * disk. A Classroom makes its inner folder current and furnishClassroom then writes by relative
 * name, so the Classroom must exist first. Archive bytes are judged in two ways: isWholeArchive
 * passes them through the program's reader and writer, while tableOf and tableFromHistory give two
 * tables to compare, one decoded and one rebuilt. Lesson files are compared with text generated
 * afresh by lessonFileOf.
 */
#include "tests/reliability/support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "pupil/archive_format.h"
#include "userdata/user_archive.h"

namespace quarvento::reliability {
namespace {

// One short line per call, appended at once, so test programs running side by side
// never mix their lines.
void tally(std::string_view what, long count) {
  // A 64-bit long takes at most 20 characters with its sign, so to_chars has room for every count.
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  std::string line = std::string(what) + " " + std::string(digits, end) + "\n";
  int fd = ::open(QUARVENTO_RELIABILITY_TALLY, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // The whole line goes out in one write because O_APPEND places each write at the end of the
  // file; with two, another program's line could fall between them.
  [[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

void tallyFaults(long count) { tally("guasti", count); }
void tallyInputs(long count) { tally("input", count); }
void tallySkipped(long count) { tally("saltati", count); }

FolderContents contentsOf(const std::filesystem::path& folder) {
  FolderContents contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // A lock file that comes or goes between two snapshots therefore makes no difference.
    if (testing::isLockFile(entry.path())) continue;
    std::string name = entry.path().lexically_relative(folder).string();
    contents[name] = entry.is_directory() ? "<cartella>" : testing::readFileBytes(entry.path());
  }
  return contents;
}

Classroom::Classroom(const std::filesystem::path& base)
    : previous_(std::filesystem::current_path()) {
  std::string pattern = (base / "quarvento-affidabilita-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards. A throw
  // here comes before the current folder changes, so nothing has to be put back.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a classroom folder in " + base.string());
  outer_ = pattern;
  folder_ = outer_ / "aula";
  testing::writeFileBytes(outer_ / "vicino.txt", "un file accanto all'aula\r\n");
  std::filesystem::create_directory(folder_);
  std::filesystem::current_path(folder_);
}

Classroom::~Classroom() {
  // The process leaves the folder before it is deleted; the error_code overload keeps a failed
  // removal from throwing out of the destructor.
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(outer_, ignored);
}

std::filesystem::path memoryFolder() {
  std::error_code ignored;
  if (std::filesystem::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

std::string pupilArchive() {
  // Speeds fall from 212 to 187 to the zeros of the empty rows, the order tableFromHistory keeps.
  std::string bytes = "212,\"10/03/2026\",3,1\r\n187,\"11/03/2026\",0,1\r\n";
  for (int row = 3; row <= kScoreRows; ++row) bytes += "0,\"        \",0,0\r\n";
  return bytes + "0\r\n0\r\n1\r\n0\r\n1\r\n1\r\n1\r\n";
}

std::string lessonFileOf(int phrases) {
  std::string bytes;
  for (int line = 0; line < phrases; ++line) bytes += "\"" + std::string(kPhrase) + "\"\r\n";
  return bytes;
}

void furnishClassroom() {
  testing::writeFileBytes(kArchive, pupilArchive());
  testing::writeFileBytes("Luca.rec", pupilArchive());
  testing::writeFileBytes(kLessonFile, lessonFileOf(1));
}

std::string phraseTyped() { return std::string(kPhrase) + "\r"; }

e2e::TerminalSession::Options programOptions(std::string_view program) {
  return {.program = e2e::programPath(program), .environment = {"SDL_AUDIODRIVER=dummy"}};
}

bool reachMenu(e2e::TerminalSession& session, std::string_view name) {
  if (!session.waitForText("Come ti chiami? ")) return false;
  session.type(std::string(name) + "\r");
  return reachMenuAfterName(session);
}

bool reachMenuAfterName(e2e::TerminalSession& session) {
  using namespace std::chrono_literals;
  return session.waitForText("Esci al DOS", 15s) && session.waitForQuiet();
}

std::string ReadingProgram::screenCodes() const {
  // Every place starts as a line end. Each row fills its 80 cells and the extra step of `at` skips
  // the 81st, which stays a line end, so the second row starts at index 81.
  std::string text(kRows * (kMaxColumns + 1), '\n');
  std::size_t at = 0;
  for (const auto& row : console.screen().cells) {
    for (const Cell& cell : row) text[at++] = static_cast<char>(cell.code);
    ++at;
  }
  return text;
}

bool isWholeArchive(const std::string& bytes) {
  testing::TemporaryDirectory scratch;
  testing::writeFileBytes("letto.rec", bytes);
  testing::HeadlessProgram program;
  program.state.pupil.archiveFileName = "letto.rec";
  try {
    if (!readUserArchive(program.state)) return false;
    // The copy goes under a second name, so the final comparison cannot read back the input by
    // mistake.
    program.state.pupil.archiveFileName = "riscritto.rec";
    writeUserArchive(program.state.session.console.storage(), program.state.pupil);
  } catch (const ConsoleError&) {
    return false;
  }
  return testing::readFileBytes("riscritto.rec") == bytes;
}

bool isWholeLessonFile(const std::string& bytes) {
  const std::string line = lessonFileOf(1);
  // One line is 8 bytes: the quoted phrase and CR LF. A file of 20 bytes fails here, while one of
  // 24 is compared with three generated lines.
  if (bytes.empty() || bytes.size() % line.size() != 0) return false;
  return bytes == lessonFileOf(static_cast<int>(bytes.size() / line.size()));
}

ScoreTable tableOf(const std::string& archiveBytes) {
  PupilRecord fresh;
  startNewArchive(fresh);
  return decodeArchive(archiveBytes, fresh).pupil.scoreTable;
}

ScoreTable tableFromHistory(ScoreTable table, const std::vector<HistoryEntry>& history) {
  for (const HistoryEntry& entry : history) {
    if (!entry.enteredTable) continue;
    // The new result takes the last row, whatever it held, before sorting.
    table.back() = ScoreEntry{.speed = static_cast<float>(entry.speed), .date = entry.date,
                              .errors = static_cast<float>(entry.errors),
                              .lesson = static_cast<std::int16_t>(entry.lesson)};
    // The sort must be stable so that equal speeds stay in order of arrival: a new 187 added to
    // 212, 187 and zeros ends third, below the older 187.
    std::stable_sort(table.begin(), table.end(),
                     [](const ScoreEntry& a, const ScoreEntry& b) { return a.speed > b.speed; });
  }
  return table;
}

}  // namespace quarvento::reliability
