// What a program costs while the pupil does nothing, measured from outside it through
// /proc, next to gtypist (another typing tutor for the terminal) in the same run: thread
// wake-ups a second and CPU, at the main menu and in the middle of an exercise; and
// quarvento's peak memory after 100 phrases with a tune after each, against tunes off.
// Sound goes to SDL's dummy driver, which runs its mixing thread as a sound card would.
//   bench_rest [seconds per wait, 10 by default]

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "bench/figures.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace {

using namespace std::chrono_literals;
using quarvento::bench::printFigure;
using quarvento::bench::printPart;
using quarvento::e2e::ConsoleView;
using quarvento::e2e::programPath;
using quarvento::e2e::TerminalSession;
using Clock = std::chrono::steady_clock;

constexpr const char* kGtypist = "/usr/bin/gtypist";
constexpr int kWidth = 40;
constexpr int kPhrases = 100;
constexpr double kMenuWakeupsTarget = 5, kMemoryGrowthTargetMb = 1, kPlainExerciseWakeupsTarget = 0.5;
// After the last key's sound the device closes within about a second; this leaves room.
constexpr auto kSettle = 2500ms;

struct ThreadCount {
  double cpuSeconds = 0;
  long wakeups = 0;  // voluntary context switches: each is a sleep the thread woke from
};

// Every thread of the process by name ("main" for the process's own), summed over
// threads of the same name.
std::map<std::string, ThreadCount> threadCounts(pid_t pid) {
  std::map<std::string, ThreadCount> counts;
  std::error_code error;
  std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream schedstat(task.path() / "schedstat"), comm(task.path() / "comm"),
        status(task.path() / "status");
    long long nanoseconds = 0;
    std::string name, line;
    if (!(schedstat >> nanoseconds) || !std::getline(comm, name)) continue;
    ThreadCount& count = counts[task.path().filename() == std::to_string(pid) ? "main" : name];
    count.cpuSeconds += static_cast<double>(nanoseconds) / 1e9;
    while (std::getline(status, line))
      if (line.starts_with("voluntary_ctxt_switches:")) count.wakeups += std::stol(line.substr(24));
  }
  return counts;
}

struct Activity {
  double seconds = 0;
  std::map<std::string, ThreadCount> byThread;  // over the wait
};

Activity measureWaiting(TerminalSession& session, std::chrono::milliseconds wait) {
  std::map<std::string, ThreadCount> before = threadCounts(session.pid());
  Clock::time_point start = Clock::now();
  session.pump(wait);
  Activity activity;
  activity.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (const auto& [name, after] : threadCounts(session.pid()))
    activity.byThread[name] = {after.cpuSeconds - before[name].cpuSeconds,
                               after.wakeups - before[name].wakeups};
  return activity;
}

void report(const std::string& program, const std::string& where, const Activity& activity,
            std::optional<double> wakeupsTarget) {
  double cpu = 0, wakeups = 0;
  for (const auto& [name, count] : activity.byThread) {
    cpu += count.cpuSeconds;
    wakeups += static_cast<double>(count.wakeups);
  }
  printFigure(program, "wake-ups a second " + where, wakeups / activity.seconds, "/s",
              wakeupsTarget);
  for (const auto& [name, count] : activity.byThread)
    printPart(program, "thread " + name, static_cast<double>(count.wakeups) / activity.seconds,
              "/s");
  printFigure(program, "CPU " + where, 100 * cpu / activity.seconds, "%");
  for (const auto& [name, count] : activity.byThread)
    printPart(program, "thread " + name, 100 * count.cpuSeconds / activity.seconds, "%");
}

// A pupil of lesson 1: a beep after each right key or none, tunes after the results or
// not, no score signals, the next key blinking (guided typing) or not, colour, the whole
// screen.
void writeArchive(const std::filesystem::path& folder, int beepMode, int tunes, int guided = 1) {
  std::ofstream out(folder / "Banco.rec", std::ios::binary | std::ios::trunc);
  for (int row = 0; row < 10; ++row) out << "0,\"        \",0,0\r\n";
  out << beepMode << "\r\n" << tunes << "\r\n1\r\n0\r\n" << guided << "\r\n1\r\n1\r\n";
}

bool toMainMenu(TerminalSession& session) {
  return session.waitForText("Come ti chiami?") && (session.type("Banco\r"), true) &&
         session.waitForText("Esci al DOS") && session.waitForQuiet(50ms);
}

std::string awaitPhrase(TerminalSession& session) {
  ConsoleView view = session.console(kWidth);
  session.waitUntil([&] {
    return view.line(2).size() > 1 && view.line(21).empty() && view.text(7, 4, 1) == "╔";
  });
  session.waitForQuiet(50ms);
  return view.line(2).substr(1);
}

// Types the first keys of the phrase, each echoed (and beeped) before the next.
void typeFirstKeys(TerminalSession& session, const std::string& phrase, int keys) {
  ConsoleView view = session.console(kWidth);
  for (int i = 0; i < keys && i + 1 < static_cast<int>(phrase.size()); ++i) {
    std::string character = phrase.substr(static_cast<std::size_t>(i), 1);
    session.type(character);
    if (character != " ") session.waitUntil([&] { return view.text(3, i + 2, 1) == character; });
  }
}

void measureQuarvento(std::chrono::milliseconds wait) {
  quarvento::testing::TemporaryDirectory folder;
  writeArchive(folder.path(), 1, 1);
  TerminalSession session({.program = programPath("quarvento"),
                           .environment = {"SDL_AUDIODRIVER=dummy"}});
  if (!toMainMenu(session)) {
    std::printf("quarvento: no main menu\n%s", session.screenText().c_str());
    return;
  }
  report("quarvento", "at the main menu", measureWaiting(session, wait), kMenuWakeupsTarget);
  session.type("F");
  typeFirstKeys(session, awaitPhrase(session), 3);
  session.pump(kSettle);
  report("quarvento", "mid-exercise, 3 keys beeped", measureWaiting(session, wait), std::nullopt);
}

// Plain typing, nothing blinking: between keys nothing at all wakes the program.
void measurePlainExercise(std::chrono::milliseconds wait) {
  quarvento::testing::TemporaryDirectory folder;
  writeArchive(folder.path(), 1, 1, 0);
  TerminalSession session({.program = programPath("quarvento"),
                           .environment = {"SDL_AUDIODRIVER=dummy"}});
  if (!toMainMenu(session)) return;
  session.type("F");
  typeFirstKeys(session, awaitPhrase(session), 3);
  session.pump(kSettle);
  report("quarvento", "mid-exercise in plain typing, 3 keys beeped", measureWaiting(session, wait),
         kPlainExerciseWakeupsTarget);
}

void measureGtypist(std::chrono::milliseconds wait) {
  if (!std::filesystem::exists(kGtypist)) {
    std::printf("gtypist     not installed (apt-get install -y gtypist): no figures\n");
    return;
  }
  quarvento::testing::TemporaryDirectory folder;
  TerminalSession session({.program = kGtypist});
  if (!session.waitForText("Series selection menu") || !session.waitForQuiet(50ms)) {
    std::printf("gtypist: no menu\n%s", session.screenText().c_str());
    return;
  }
  report("gtypist", "at the main menu", measureWaiting(session, wait), std::nullopt);
  session.type("\r");
  session.waitForText("Quick QWERTY course");
  session.type("\r");
  session.waitForText("Tutorial");
  for (int page = 0; page < 10 && !session.waitForText("Try this:", 300ms); ++page)
    session.type("\r");
  session.waitForQuiet(50ms);
  session.type("asd");
  session.pump(kSettle);
  report("gtypist", "mid-exercise, 3 keys typed", measureWaiting(session, wait), std::nullopt);
}

// Types every phrase whole, as fast as the echo comes, and goes on at each result; the
// peak resident memory is read once the program has ended.
long peakAfterPhrases(int phrases, int beepMode, int tunes) {
  quarvento::testing::TemporaryDirectory folder;
  writeArchive(folder.path(), beepMode, tunes);
  TerminalSession session({.program = programPath("quarvento"),
                           .environment = {"SDL_AUDIODRIVER=dummy"}});
  if (!toMainMenu(session)) return -1;
  session.type("F");
  for (int phrase = 0; phrase < phrases; ++phrase) {
    std::string text = awaitPhrase(session);
    session.type(text);
    if (!session.waitForText("F=Fine")) return -1;
    session.type("\r");
  }
  awaitPhrase(session);
  session.signal(SIGTERM);
  session.waitForExit();
  return session.peakMemoryKilobytes();
}

// Beeps are on in both runs, so that the audio device opens in both and the difference
// is the tunes'; a third run has every sound off, and never opens the audio at all.
void measureMemory() {
  long firstTune = peakAfterPhrases(1, 1, 1), withTunes = peakAfterPhrases(kPhrases, 1, 1),
       without = peakAfterPhrases(kPhrases, 1, 0), silent = peakAfterPhrases(kPhrases, 0, 0);
  if (firstTune < 0 || withTunes < 0 || without < 0 || silent < 0) {
    std::printf("quarvento: the phrases could not be typed\n");
    return;
  }
  auto mb = [](long kilobytes) { return static_cast<double>(kilobytes) / 1024; };
  std::string after = "peak memory after " + std::to_string(kPhrases) + " phrases";
  printFigure("quarvento", "peak memory after 1 phrase, tunes on", mb(firstTune), "MB");
  printFigure("quarvento", after + ", tunes on", mb(withTunes), "MB");
  printFigure("quarvento", "  more than after the first", mb(withTunes - firstTune), "MB",
              kMemoryGrowthTargetMb);
  printFigure("quarvento", after + ", tunes off", mb(without), "MB");
  printFigure("quarvento", "  tunes on less tunes off", mb(withTunes - without), "MB",
              kMemoryGrowthTargetMb);
  printFigure("quarvento", after + ", every sound off", mb(silent), "MB");
}

}  // namespace

int main(int argc, char** argv) {
  double waitSeconds = 10;
  if (argc > 1) {
    std::string_view text(argv[1]);
    std::from_chars(text.data(), text.data() + text.size(), waitSeconds);
  }
  auto wait = std::chrono::milliseconds(static_cast<long>(waitSeconds * 1000));
  measureQuarvento(wait);
  measurePlainExercise(wait);
  measureGtypist(wait);
  measureMemory();
}
