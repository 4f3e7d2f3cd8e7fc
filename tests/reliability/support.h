#pragma once
// What the reliability tests share: a classroom folder whose every file can be compared
// before and after, and the tally of faults injected and inputs tried that report.sh prints
// at the end of the suite.

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pupil/history_format.h"
#include "pupil/pupil_record.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace quarvento::reliability {

// Adds to the suite's tally (a file beside the test program, emptied when ctest starts
// the suite).
void tallyFaults(long count);
void tallyInputs(long count);
// The score table an archive's bytes hold.
ScoreTable tableOf(const std::string& archiveBytes);
// The table as the history tells it: the first table, then each result that entered it, as
// the program enters one. After any kill the archive's table must equal it.
ScoreTable tableFromHistory(ScoreTable table, const std::vector<HistoryEntry>& history);

// A test the machine did not allow (a file system it cannot mount), counted apart.
void tallySkipped(long count);

// A limit on the size of the files that the program started meanwhile may write, as a disk
// that fills up or a shell's "ulimit -f": the program inherits the signal SIGXFSZ as the
// system leaves it, deadly, and must turn it into a failed write of its own. The test
// program's own limit comes back at the end of the scope.
class FileSizeLimitForNextProgram {
 public:
  explicit FileSizeLimitForNextProgram(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = signal(SIGXFSZ, SIG_DFL);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimitForNextProgram() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimitForNextProgram(const FileSizeLimitForNextProgram&) = delete;
  FileSizeLimitForNextProgram& operator=(const FileSizeLimitForNextProgram&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previousHandler_ = SIG_DFL;
};

// Every file under a folder, by path relative to it, with its bytes; folders too, with
// the mark "<cartella>", so that a folder made or removed also shows.
using FolderContents = std::map<std::string, std::string>;
FolderContents contentsOf(const std::filesystem::path& folder);

// A fresh folder "aula" made current, inside an outer folder that holds one file of its
// own: a program that writes beside the classroom, or loses a file, shows in snapshot().
// The outer folder is made in `base` (the temporary folder unless told).
class Classroom {
 public:
  explicit Classroom(const std::filesystem::path& base = std::filesystem::temp_directory_path());
  ~Classroom();
  Classroom(const Classroom&) = delete;
  Classroom& operator=(const Classroom&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // The outer folder and everything in it.
  FolderContents snapshot() const { return contentsOf(outer_); }

 private:
  std::filesystem::path previous_;
  std::filesystem::path outer_;
  std::filesystem::path folder_;
};

// A folder in memory where the system has one, so that thousands of archive rewrites do not
// wait for a disk; the temporary folder otherwise.
std::filesystem::path memoryFolder();

// A pupil who reads the screen: when the keys typed ahead run out, the test answers what
// the screen asks (or types nothing, which ends the run with ScriptEnded).
class ReadingPupil : public HeadlessDevice {
 public:
  std::function<void()> onScriptEnd;
  DeviceEvent waitForEvent(double deadline) override {
    if (endsInput(deadline) && onScriptEnd) onScriptEnd();
    return HeadlessDevice::waitForEvent(deadline);
  }
};

// A whole program on the headless console, with a reading pupil at its keyboard.
struct ReadingProgram {
  explicit ReadingProgram(Variant variant = Variant::standard) : state(console, variant) {}
  ReadingPupil pupil;
  PosixStorage directory;
  Console console{pupil, pupil, directory};
  ProgramState state;
  std::string row(int number) const { return console.screen().rowText(number); }
  // The whole screen, code page 437, rows one after the other, each of 80 cells (whatever
  // the width) and a line end; read at every key, so built here, optimised.
  std::string screenCodes() const;
};

// The classroom the real programs are tried in: Marta's archive (lesson 1, no sounds, so
// that wrong keys do not wait for their tone), another pupil's archive, and lesson 1 holding
// one phrase, so that every phrase drawn is known and can be typed ahead.
inline constexpr std::string_view kPupil = "Marta";
inline constexpr std::string_view kArchive = "Marta.rec";
inline constexpr std::string_view kLessonFile = "LIV01.FRA";
inline constexpr std::string_view kPhrase = "asdf";
// What the result's prompt and a second window of one archive show.
inline constexpr std::string_view kResultPrompt = "<INVIO>=Continua";
inline constexpr std::string_view kAlreadyOpen = "aperto in un'altra";
std::string pupilArchive();
std::string lessonFileOf(int phrases);
void furnishClassroom();

// Keys that type one phrase and then ask for the next.
std::string phraseTyped();

// How the suite starts a real program: quarvento or quarventos, silent sound.
e2e::TerminalSession::Options programOptions(std::string_view program = "quarvento");
// Types the pupil's name and waits until the main menu is drawn.
bool reachMenu(e2e::TerminalSession& session, std::string_view name = kPupil);
// Waits until the main menu is drawn, the name typed.
bool reachMenuAfterName(e2e::TerminalSession& session);

// Whether bytes are an archive as the program writes it, whole: read by the program's reader
// and written again, they come back the same.
bool isWholeArchive(const std::string& bytes);
// Whether a lesson file is one the scripted sessions write: only the known phrase, whole lines.
bool isWholeLessonFile(const std::string& bytes);

}  // namespace quarvento::reliability
