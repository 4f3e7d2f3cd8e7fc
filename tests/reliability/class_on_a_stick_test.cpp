// A class on one exFAT stick, as a school runs it: 28 pupils and 2 teachers, each a real
// program at once on the one folder; a typist at each pupil's reading the phrase from the
// screen and typing it as a person does; the teachers adding to one lesson; the register
// read in a loop; and kills at random moments, each followed by a restart. Afterwards
// nothing is lost: every result seen is in the history, every table is what its history
// says, no history holds half a line, every register run read every file whole, no lock is
// left behind. QUARVENTO_CLASS_SECONDS sets how long the class works (40 s unless told, 20
// under a sanitizer).

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pupil/archive_format.h"
#include "pupil/history_format.h"
#include "tests/e2e/terminal_session.h"
#include "tests/reliability/mounted_folder.h"
#include "tests/reliability/support.h"
#include "tests/support/headless_program.h"

namespace quarvento::reliability {
namespace {

using e2e::TerminalSession;
using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using testing::readFileBytes;
using testing::writeFileBytes;

constexpr int kPupils = 28;
constexpr int kTeachers = 2;
const std::vector<std::string> kPhrases = {"asdf", "fdsa", "sala", "alfa", "dada"};

// Under a sanitizer every program runs several times slower: the class works for less.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr int kClassSeconds = 20;
#else
constexpr int kClassSeconds = 40;
#endif
#else
constexpr int kClassSeconds = 40;
#endif

int classSeconds() {
  const char* told = std::getenv("QUARVENTO_CLASS_SECONDS");
  int value = told ? std::atoi(told) : 0;
  return value > 0 ? value : kClassSeconds;
}

std::string lessonOf(const std::vector<std::string>& phrases) {
  std::string bytes;
  for (const std::string& phrase : phrases) bytes += "\"" + phrase + "\"\r\n";
  return bytes;
}

bool shows(const TerminalSession& window, std::string_view text) {
  return window.screenText().find(text) != std::string::npos;
}

// One seat of the class: its program, where it stands, and what it did.
struct Seat {
  enum class Step { name, menu, phrase, typing, result, editorLesson, editorMenu, adding };
  std::string name;
  bool teacher = false;
  std::unique_ptr<TerminalSession> window;
  Step step = Step::name;
  std::string phrase;
  std::size_t typed = 0;
  steady_clock::time_point nextKeyAt;
  int phrasesFinished = 0;
  int resultsSeen = 0;
  int added = 0;
  std::string trouble;  // what went wrong, for the failure message
};

class Classroom30 {
 public:
  explicit Classroom30(std::mt19937& random) : random_(random) {
    for (int n = 1; n <= kPupils + kTeachers; ++n) {
      Seat seat;
      seat.teacher = n > kPupils;
      seat.name = seat.teacher ? "Maestra" + std::to_string(n - kPupils) : "Alunno" + std::string(n < 10 ? "0" : "") + std::to_string(n);
      if (!seat.teacher) writeFileBytes(seat.name + ".rec", pupilArchive());
      seats_.push_back(std::move(seat));
    }
    writeFileBytes("Maestra1.rec", pupilArchive());
    writeFileBytes("Maestra2.rec", pupilArchive());
    for (Seat& seat : seats_) start(seat);
  }

  std::vector<Seat>& seats() { return seats_; }

  void start(Seat& seat) {
    seat.window = std::make_unique<TerminalSession>(programOptions());
    seat.step = Seat::Step::name;
  }

  // One look at every seat: what its screen asks is answered.
  void round() {
    for (Seat& seat : seats_) {
      seat.window->pump(milliseconds(1));
      if (!seat.window->running()) {
        if (seat.trouble.empty()) seat.trouble = "il programma è finito da solo:\n" + seat.window->screenText();
        continue;
      }
      if (seat.teacher)
        teach(seat);
      else
        practise(seat);
    }
  }

  void kill(Seat& seat) {
    seat.window->signal(SIGKILL);
    seat.window->waitForExit();
    if (seat.step == Seat::Step::result && shows(*seat.window, kResultPrompt)) ++seat.resultsSeen;
    start(seat);
  }

 private:
  void practise(Seat& seat) {
    TerminalSession& window = *seat.window;
    auto now = steady_clock::now();
    switch (seat.step) {
      case Seat::Step::name:
        if (shows(window, "aperto in un'altra")) seat.trouble = "un blocco rimasto dopo un'uccisione";
        if (!shows(window, "Come ti chiami? ")) return;
        window.type(seat.name + "\r");
        seat.step = Seat::Step::menu;
        return;
      case Seat::Step::menu:
        if (shows(window, "aperto in un'altra")) seat.trouble = "un blocco rimasto dopo un'uccisione";
        if (!shows(window, "Esci al DOS")) return;
        window.type("F");
        seat.step = Seat::Step::phrase;
        return;
      case Seat::Step::phrase: {
        // The phrase as the screen shows it, once the exercise has drawn its keyboard.
        if (shows(window, kResultPrompt) || !shows(window, "╚═╝")) return;
        std::string line = window.console(40).line(2);
        line.erase(0, line.find_first_not_of(' '));
        if (std::find(kPhrases.begin(), kPhrases.end(), line) == kPhrases.end()) return;
        seat.phrase = line;
        seat.typed = 0;
        seat.nextKeyAt = now + milliseconds(300);
        seat.step = Seat::Step::typing;
        return;
      }
      case Seat::Step::typing:
        if (now < seat.nextKeyAt) return;
        window.type(seat.phrase.substr(seat.typed++, 1));
        seat.nextKeyAt = now + milliseconds(std::uniform_int_distribution<int>(60, 110)(random_));
        if (seat.typed == seat.phrase.size()) {
          ++seat.phrasesFinished;
          seat.step = Seat::Step::result;
        }
        return;
      case Seat::Step::result:
        if (!shows(window, kResultPrompt)) return;
        ++seat.resultsSeen;
        window.type("\r");
        seat.step = Seat::Step::phrase;
        return;
      default: return;
    }
  }

  // A teacher adds a phrase to lesson 2 at a time, over and over, as two do at once.
  void teach(Seat& seat) {
    TerminalSession& window = *seat.window;
    switch (seat.step) {
      case Seat::Step::name:
        if (!shows(window, "Come ti chiami? ")) return;
        window.type(seat.name + "\r");
        seat.step = Seat::Step::menu;
        return;
      case Seat::Step::menu:
        if (!shows(window, "Esci al DOS")) return;
        window.type("m");
        seat.step = Seat::Step::editorLesson;
        return;
      case Seat::Step::editorLesson:
        if (!shows(window, "LEZIONE NUMERO (max.28)?")) return;
        window.type("2\r");
        seat.step = Seat::Step::editorMenu;
        return;
      case Seat::Step::editorMenu:
        if (shows(window, "premi un tasto")) window.type(" ");  // the other filled the lesson
        if (!shows(window, " Z - TORNA AL MENU'") || shows(window, "SCRIVI * PER TERMINARE")) return;
        window.type("a");
        seat.step = Seat::Step::adding;
        return;
      case Seat::Step::adding:
        if (!shows(window, "SCRIVI * PER TERMINARE")) return;
        window.type("frase " + seat.name.substr(7) + " " + std::to_string(++seat.added) + "\r*\r");
        seat.step = Seat::Step::editorMenu;
        return;
      default: return;
    }
  }

  std::mt19937& random_;
  std::vector<Seat> seats_;
};

TEST(ClassOnAStick, ThirtyProgramsKillsAndTheRegisterLoseNothing) {
  QUARVENTO_MOUNT_OR_SKIP(stick, FileSystem::exfat, 64);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(stick->path());
  writeFileBytes("LIV01.FRA", lessonOf(kPhrases));
  writeFileBytes("LIV02.FRA", lessonOf({"la sala", "la falda"}));
  std::mt19937 random(30);
  const ScoreTable first = tableOf(pupilArchive());

  std::atomic<bool> classWorks = true;
  std::atomic<int> registerRuns = 0, registerClean = 0;
  std::string registerTrouble;
  std::thread registerLoop([&] {
    std::string command = e2e::programPath("quarvento") + " --registro . 2>&1";
    while (classWorks) {
      std::string shown;
      if (std::FILE* out = ::popen(command.c_str(), "r")) {
        char buffer[8192];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) shown.append(buffer, got);
        ::pclose(out);
      }
      ++registerRuns;
      bool damaged = shown.find("danneggiat") != std::string::npos || shown.find("non si legge") != std::string::npos ||
                     shown.find("illeggibil") != std::string::npos || shown.find("Alunno01") == std::string::npos;
      if (!damaged) ++registerClean;
      else if (registerTrouble.empty()) registerTrouble = shown;
      std::this_thread::sleep_for(milliseconds(100));
    }
  });

  int kills = 0;
  {
    Classroom30 classroom(random);
    auto end = steady_clock::now() + seconds(classSeconds());
    auto nextKill = steady_clock::now() + seconds(3);
    std::uniform_int_distribution<int> pupil(0, kPupils - 1);
    std::uniform_int_distribution<int> pause(100, 700);
    while (steady_clock::now() < end) {
      classroom.round();
      if (steady_clock::now() >= nextKill) {
        classroom.kill(classroom.seats()[pupil(random)]);
        ++kills;
        nextKill = steady_clock::now() + milliseconds(pause(random));
      }
    }
    classWorks = false;
    registerLoop.join();

    int finished = 0, seen = 0, lines = 0;
    for (Seat& seat : classroom.seats()) {
      EXPECT_EQ(seat.trouble, "") << seat.name;
      seat.window->signal(SIGTERM);
      seat.window->waitForExit(seconds(10));
    }
    // Every pupil starts once more: no lock left, and the start puts back in the table a
    // result only the history kept. Then each table is read against its history.
    for (Seat& seat : classroom.seats()) {
      if (seat.teacher) continue;
      TerminalSession again(programOptions());
      ASSERT_TRUE(reachMenu(again, seat.name)) << seat.name << "\n" << again.screenText();
      again.signal(SIGTERM);
      again.waitForExit();
      HistoryReading history = decodeHistory(readFileBytes(seat.name + ".sto"));
      EXPECT_EQ(history.damagedLines, 0) << seat.name;
      int count = static_cast<int>(history.entries.size());
      EXPECT_GE(count, seat.resultsSeen) << seat.name << ": a result seen is missing from the history";
      EXPECT_LE(count, seat.phrasesFinished) << seat.name << ": a phrase counted twice";
      EXPECT_EQ(tableOf(readFileBytes(seat.name + ".rec")), tableFromHistory(first, history.entries))
          << seat.name << ": the table and the history disagree";
      finished += seat.phrasesFinished;
      seen += seat.resultsSeen;
      lines += count;
    }
    std::string lesson = readFileBytes("LIV02.FRA");
    EXPECT_LE(std::count(lesson.begin(), lesson.end(), '\n'), kMaxPhrases) << lesson;
    int temporaries = 0;
    for (const auto& entry : std::filesystem::directory_iterator("."))
      if (entry.path().filename().string().starts_with('.') && !entry.path().filename().string().ends_with(".lck"))
        ++temporaries;
    std::cout << "classe su exFAT per " << classSeconds() << " s: " << kPupils + kTeachers << " programmi, "
              << finished << " frasi finite, " << seen << " risultati visti, " << lines << " righe di storia, "
              << kills << " uccisioni e riavvii, " << registerClean << " letture del registro pulite su "
              << registerRuns << ", " << temporaries << " file temporanei lasciati dalle uccisioni\n";
  }
  EXPECT_EQ(registerClean.load(), registerRuns.load()) << registerTrouble;
  std::filesystem::current_path(previous);
  tallyFaults(kills);
  tallyInputs(registerRuns);
}

}  // namespace
}  // namespace quarvento::reliability
