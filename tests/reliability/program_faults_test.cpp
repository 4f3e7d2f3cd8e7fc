// Faults injected into the real programs under a pseudo-terminal: a full disk while the
// archive or a lesson file is written, a kill at random moments of a long session, the end
// signals at every kind of prompt, a sound whose thread cannot start. Afterwards every file is its old or its new version,
// whole, a restarted program reads it, and the terminal is given back whenever the program
// could do so.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "pupil/history_format.h"
#include "tests/reliability/support.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUARVENTO_THREAD_SANITIZER 1
#endif
#endif

namespace quarvento::reliability {
namespace {

using namespace std::chrono_literals;
using e2e::ConsoleView;
using e2e::TerminalSession;
using testing::readFileBytes;

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The files of the classroom a pupil can see (the program's temporary files start with a dot).
std::set<std::string> visibleFiles() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.path().filename().string()[0] != '.') names.insert(entry.path().filename().string());
  return names;
}

// A restarted program reads the archive and the lesson: it reaches the menu and draws the
// known phrase; then a signal ends it at the exercise, with the terminal given back.
void expectRestartReadsTheFiles(int endSignal) {
  TerminalSession session(programOptions());
  ASSERT_TRUE(reachMenu(session)) << session.screenText();
  session.type("F");
  ASSERT_TRUE(session.waitUntil([&] { return session.console(40).line(2) == " asdf"; }))
      << session.screenText();
  session.signal(endSignal);
  EXPECT_EQ(session.waitForExit(), 128 + endSignal);
  EXPECT_TRUE(session.terminalRestored());
}

struct FullDisk {
  const char* name;
  std::string pupil;        // the name typed
  std::string keys;         // typed at the menu (or at the creation dialog)
  std::string fileWritten;  // the file whose writing fails
  int location;             // "alla riga n."
  friend void PrintTo(const FullDisk& disk, std::ostream* out) { *out << disk.name; }
};

class FullDiskTest : public ::testing::TestWithParam<FullDisk> {};

// Whatever the disk could hold, the failed write leaves every file as it was, no
// temporary file behind, and says which file it could not write.
TEST_P(FullDiskTest, TheFailureNamesTheFileAndLeavesEveryFileAsItWas) {
#ifdef QUARVENTO_THREAD_SANITIZER
  GTEST_SKIP() << "ThreadSanitizer's runtime sizes files of its own, which the limit refuses";
#endif
  const FullDisk& disk = GetParam();
  long injected = 0;
  // Nothing at all, or a part of every file the program writes.
  for (rlim_t limit : {rlim_t{0}, rlim_t{10}}) {
    Classroom classroom;
    furnishClassroom();
    const FolderContents before = classroom.snapshot();
    std::optional<TerminalSession> session;
    {
      FileSizeLimitForNextProgram full(limit);
      session.emplace(programOptions());
    }
    ASSERT_TRUE(session->waitForText("Come ti chiami? ")) << session->screenText();
    session->type(disk.pupil + "\r");
    if (disk.pupil == kPupil) {
      ASSERT_TRUE(session->waitForText("Esci al DOS")) << session->screenText();
    }
    session->type(disk.keys);
    EXPECT_EQ(session->waitForExit(), 1) << disk.name << " " << limit << "\n"
                                         << session->screenText();
    ++injected;
    EXPECT_TRUE(session->terminalRestored());
    std::string shown = session->screenText();
    EXPECT_TRUE(contains(shown, " errore n. 61\nalla riga n. " + std::to_string(disk.location)))
        << disk.name << " " << limit << "\n"
        << shown;
    EXPECT_TRUE(contains(shown, "Il disco è pieno")) << shown;
    EXPECT_TRUE(contains(shown, "File: " + disk.fileWritten)) << shown;
    EXPECT_EQ(classroom.snapshot(), before) << disk.name << " " << limit;

    if (disk.pupil == kPupil) {
      expectRestartReadsTheFiles(SIGTERM);
    } else {
      TerminalSession again(programOptions());
      ASSERT_TRUE(again.waitForText("Come ti chiami? "));
      again.type(disk.pupil + "\r");
      EXPECT_TRUE(again.waitForText("Non esiste un archivio")) << "still no archive";
      again.signal(SIGHUP);
      EXPECT_EQ(again.waitForExit(), 128 + SIGHUP);
    }
    ++injected;
  }
  tallyFaults(injected);
}

INSTANTIATE_TEST_SUITE_P(
    WhileWriting, FullDiskTest,
    ::testing::Values(
        FullDisk{"the archive after a phrase", "Marta", "F" + phraseTyped(), "Marta.rec", 200},
        FullDisk{"the archive after a lesson change", "Marta", "C5\r", "Marta.rec", 200},
        FullDisk{"a new archive", "Nuovo", "s", "Nuovo.rec", 200},
        FullDisk{"a lesson file of the classroom", "Marta", "m1\ra" + phraseTyped() + "*\r",
                 "LIV01.FRA", 400},
        FullDisk{"a built-in lesson file", "Marta", "m2\raciao\r*\r", "LIV02.FRA", 400}),
    [](const auto& info) { return std::to_string(info.index); });

struct Prompt {
  const char* name;
  std::string pupil;
  std::string keys;   // typed once the name is in (at the menu, or at the creation dialog)
  std::string shown;  // what the prompt shows once it waits
  std::string typedAtPrompt = {};
};

void PrintTo(const Prompt& prompt, std::ostream* out) { *out << prompt.name; }

const Prompt kPrompts[] = {
    {"the name", "", "", "Come ti chiami? "},
    {"the creation dialog", "Nuovo", "", "(s/n)"},
    {"the main menu", "Marta", "", "Esci al DOS"},
    {"a phrase half typed", "Marta", "F", " asdf", "as"},
    {"the result", "Marta", "F" + std::string(kPhrase), "F=Fine"},
    {"the lesson change", "Marta", "C", "I : indice delle lezioni", "1"},
    {"the editor's new phrase", "Marta", "m1\ra", "SCRIVI * PER TERMINARE", "as"},
    {"the reconfiguration", "Marta", "r", "<INVIO> continua <ESC> o Z esci"},
    {"the best scores", "Marta", "t", "PREMI UN TASTO PER CONTINUARE"},
    {"the drill", "Marta", "p", "╔╤╤╤╤╤╤╤╤╤╤╗"},
    {"the exit question", "Marta", "e", "Fine lavoro - confermi?(S/N)"},
};

class SignalAtPrompt : public ::testing::TestWithParam<Prompt> {};

// The end signals from outside (a shutdown, a closed window) end the program where it waits:
// the terminal comes back, and every file is as the program last wrote it, whole.
TEST_P(SignalAtPrompt, EndsTheProgramWithTheTerminalBackAndTheFilesWhole) {
  const Prompt& prompt = GetParam();
  for (int endSignal : {SIGTERM, SIGHUP}) {
    Classroom classroom;
    furnishClassroom();
    const std::string lesson = readFileBytes(kLessonFile);
    {
      TerminalSession session(programOptions());
      ASSERT_TRUE(session.waitForText("Come ti chiami? ")) << session.screenText();
      if (!prompt.pupil.empty()) {
        session.type(prompt.pupil + "\r");
        if (prompt.pupil == kPupil) {
          ASSERT_TRUE(reachMenuAfterName(session));
        }
      }
      session.type(prompt.keys);
      ASSERT_TRUE(session.waitForText(prompt.shown)) << prompt.name << "\n" << session.screenText();
      session.type(prompt.typedAtPrompt);
      ASSERT_TRUE(session.waitForQuiet());
      session.signal(endSignal);
      EXPECT_EQ(session.waitForExit(), 128 + endSignal) << prompt.name;
      EXPECT_TRUE(session.terminalRestored()) << prompt.name;
    }
    EXPECT_TRUE(isWholeArchive(readFileBytes(kArchive)));
    EXPECT_EQ(readFileBytes(kLessonFile), lesson);
    EXPECT_FALSE(std::filesystem::exists("Nuovo.rec"));
    expectRestartReadsTheFiles(endSignal);
  }
  tallyFaults(4);
}

INSTANTIATE_TEST_SUITE_P(Prompts, SignalAtPrompt, ::testing::ValuesIn(kPrompts),
                         [](const auto& info) { return std::to_string(info.index); });

// Any signal that would end the program gives the terminal back first: the rarer ending
// signals end it as SIGTERM does, and a fault of the program goes on to its report or core
// dump once the terminal is back.
TEST(OtherSignals, GiveTheTerminalBackBeforeTheProgramEnds) {
  for (int number : {SIGUSR1, SIGUSR2, SIGPIPE, SIGXCPU, SIGSEGV, SIGABRT}) {
    Classroom classroom;
    TerminalSession session(programOptions());
    ASSERT_TRUE(session.waitForText("Come ti chiami? ")) << session.screenText();
    session.signal(number);
    std::optional<int> status = session.waitForExit();
    ASSERT_TRUE(status) << strsignal(number);
    if (number != SIGSEGV && number != SIGABRT) {
      EXPECT_EQ(*status, 128 + number) << strsignal(number);
    }
    EXPECT_TRUE(session.terminalRestored()) << strsignal(number);
  }
  tallyFaults(6);
}

// A lesson change, phrases typed ahead, and the editor adding the same phrase to lesson 1,
// which makes it the current lesson again: the archive is rewritten at the change and after
// every phrase, differing from round to round in its lesson; the lesson file at every edit.
std::string scriptedRound(int round) {
  std::string keys = round % 2 == 0 ? "C1\r" : "C2\r";
  keys += "F";
  for (int phrase = 1; phrase < 4; ++phrase) keys += phraseTyped();
  keys += std::string(kPhrase) + "F";
  return keys + "m1\ra" + phraseTyped() + "*\rz";
}

class KilledSession : public ::testing::TestWithParam<unsigned> {};

// Killed at random moments, seeded so that a failure comes back: each kill is followed by
// a restart that must read the files; the same classroom goes on from what each kill left.
TEST_P(KilledSession, EveryFileIsOldOrNewAndWholeAndARestartReadsIt) {
  constexpr int kKills = 10;
  std::mt19937 random(GetParam());
  std::uniform_int_distribution<int> killAfterMs(0, 400);
  Classroom classroom;
  furnishClassroom();
  testing::writeFileBytes("LIV02.FRA", lessonFileOf(1));  // lesson 2 has the known phrase too
  const std::string others = readFileBytes("Luca.rec");
  const std::string outside = readFileBytes(classroom.folder().parent_path() / "vicino.txt");
  const std::set<std::string> files = visibleFiles();
  for (int kill = 1; kill <= kKills; ++kill) {
    const int delayMs = killAfterMs(random);
    testing::writeFileBytes(kLessonFile, lessonFileOf(1));  // room for the edits to come
    {
      TerminalSession session(programOptions());
      ASSERT_TRUE(session.waitForText("Come ti chiami? ")) << session.screenText();
      session.type(std::string(kPupil) + "\r");
      // Rounds keep coming until the kill, so that it finds the program at work.
      auto killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
      for (int round = 0; round == 0 || std::chrono::steady_clock::now() < killAt; ++round) {
        session.type(scriptedRound(round));
        session.pump(5ms);
      }
      session.signal(SIGKILL);
      EXPECT_EQ(session.waitForExit(), 128 + SIGKILL);
    }
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(delayMs) + " ms");
    EXPECT_TRUE(isWholeArchive(readFileBytes(kArchive))) << readFileBytes(kArchive);
    EXPECT_TRUE(isWholeLessonFile(readFileBytes(kLessonFile))) << readFileBytes(kLessonFile);
    EXPECT_EQ(readFileBytes("LIV02.FRA"), lessonFileOf(1));
    EXPECT_EQ(readFileBytes("Luca.rec"), others);
    EXPECT_EQ(readFileBytes(classroom.folder().parent_path() / "vicino.txt"), outside);
    // The history is whole line by line: at most its last line is cut short.
    std::set<std::string> withHistory = files;
    withHistory.insert(historyFileName(kArchive));
    EXPECT_TRUE(visibleFiles() == files || visibleFiles() == withHistory);
    EXPECT_EQ(decodeHistory(readFileBytes(historyFileName(kArchive))).damagedLines, 0);
    expectRestartReadsTheFiles(kill % 2 == 0 ? SIGTERM : SIGHUP);
  }
  // A kill between writing a temporary file and renaming it leaves the hidden file behind.
  std::size_t leftovers = classroom.snapshot().size() - files.size() - 2;  // vicino.txt, aula
  if (leftovers > 0) std::cout << leftovers << " file temporanei lasciati dai processi uccisi\n";
  tallyFaults(2 * kKills);
}

INSTANTIATE_TEST_SUITE_P(Seeds, KilledSession, ::testing::Values(1u, 2u, 3u));

// A stack limit beyond any address space for the program started meanwhile: its threads take
// their stack size from it, so none can be started. The program's main stack is unharmed.
class UnstartableThreadsForNextProgram {
 public:
  UnstartableThreadsForNextProgram() {
    getrlimit(RLIMIT_STACK, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = rlim_t{1} << 48;
    set_ = limit.rlim_max == RLIM_INFINITY && setrlimit(RLIMIT_STACK, &limit) == 0;
  }
  ~UnstartableThreadsForNextProgram() {
    if (set_) setrlimit(RLIMIT_STACK, &saved_);
  }
  UnstartableThreadsForNextProgram(const UnstartableThreadsForNextProgram&) = delete;
  UnstartableThreadsForNextProgram& operator=(const UnstartableThreadsForNextProgram&) = delete;
  bool set() const { return set_; }

 private:
  rlimit saved_{};
  bool set_ = false;
};

// The sound opens its device on a thread of its own; when that thread cannot start, the
// program ends with the terminal given back and says why.
TEST(SoundThatCannotStart, EndsTheProgramWithTheTerminalBack) {
#ifdef QUARVENTO_THREAD_SANITIZER
  GTEST_SKIP() << "such a stack limit moves the libraries onto ThreadSanitizer's own memory";
#endif
  testing::TemporaryDirectory folder;
  std::optional<TerminalSession> session;
  {
    UnstartableThreadsForNextProgram limit;
    if (!limit.set()) GTEST_SKIP() << "the stack limit cannot be raised here";
    session.emplace(programOptions());
  }
  std::optional<int> status = session->waitForExit();
  if (!status && session->waitForText("Come ti chiami? "))
    GTEST_SKIP() << "threads start here whatever the stack limit";
  EXPECT_EQ(status, 1) << session->screenText();
  EXPECT_TRUE(session->terminalRestored());
  EXPECT_TRUE(session->waitForText("Quarvento si è fermato per un errore imprevisto"))
      << session->screenText();
  tallyFaults(1);
}

}  // namespace
}  // namespace quarvento::reliability
