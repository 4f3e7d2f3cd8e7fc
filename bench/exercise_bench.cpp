// What the phrase exercise costs on a real terminal: the CPU while it waits for a key, the
// bytes sent for each accepted key in plain and in guided typing, and the time from a key
// written to the pseudo-terminal to its echo on the screen.
// Sound goes to SDL's dummy driver, which runs its mixing thread as a sound card would.
// Run from the build tree: bench/bench_exercise [keys per way of typing, 200 unless given].

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/terminal_session.h"

namespace {

using namespace std::chrono_literals;
using quarvento::e2e::ConsoleView;
using quarvento::e2e::programPath;
using quarvento::e2e::TerminalSession;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 40;
constexpr auto kWaitingTime = 20s;

// A pupil of lesson 1 with no sounds, whole screen, plain (0) or guided (1) typing.
void writeArchive(const std::filesystem::path& folder, int keyBlink) {
  std::ofstream out(folder / "Banco.rec", std::ios::binary | std::ios::trunc);
  for (int row = 0; row < 10; ++row) out << "0,\"        \",0,0\r\n";
  out << "0\r\n0\r\n1\r\n0\r\n" << keyBlink << "\r\n1\r\n1\r\n";
}

struct Figures {
  std::vector<double> echoMs;
  std::vector<double> bytes;
  double waitingProgramPercent = 0;  // the program's own thread
  double waitingOtherPercent = 0;    // the sound output's thread
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double mean(const std::vector<double>& values) {
  double sum = 0;
  for (double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

std::string awaitPhrase(TerminalSession& session) {
  ConsoleView view = session.console(kWidth);
  session.waitUntil([&] {
    return view.line(2).size() > 1 && view.line(21).empty() && view.text(7, 4, 1) == "╔";
  });
  session.waitForQuiet(100ms);
  return view.line(2).substr(1);
}

// Nanoseconds each thread of the program has run: its own thread first, then the others
// (the sound output's).
struct ThreadTimes {
  double programThread = 0;
  double otherThreads = 0;
};

ThreadTimes threadTimes(pid_t pid) {
  ThreadTimes times;
  std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream stat(task.path() / "schedstat");
    double ns = 0;
    stat >> ns;
    (task.path().filename() == std::to_string(pid) ? times.programThread : times.otherThreads) += ns;
  }
  return times;
}

void measureWaiting(TerminalSession& session, Figures& figures) {
  ThreadTimes before = threadTimes(session.pid());
  session.pump(kWaitingTime);
  ThreadTimes after = threadTimes(session.pid());
  double ns = std::chrono::duration<double, std::nano>(kWaitingTime).count();
  figures.waitingProgramPercent = 100 * (after.programThread - before.programThread) / ns;
  figures.waitingOtherPercent = 100 * (after.otherThreads - before.otherThreads) / ns;
}

// Types phrase after phrase; every key but a phrase's last (which brings the result) is
// measured: its echo time when it shows (a blank does not), and the bytes it caused.
void typeKeys(TerminalSession& session, int keys, Figures& figures) {
  ConsoleView view = session.console(kWidth);
  while (static_cast<int>(figures.echoMs.size()) < keys) {
    std::string phrase = awaitPhrase(session);
    for (std::size_t i = 0; i + 1 < phrase.size(); ++i) {
      std::string character = phrase.substr(i, 1);
      std::size_t before = session.bytesReceived();
      Clock::time_point start = Clock::now();
      session.type(character);
      int column = static_cast<int>(i) + 2;
      if (character != " ") {
        session.waitUntil([&] { return view.text(3, column, 1) == character; });
        figures.echoMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      session.waitForQuiet(30ms);
      figures.bytes.push_back(static_cast<double>(session.bytesReceived() - before));
    }
    session.type(phrase.substr(phrase.size() - 1));
    session.waitForText("F=Fine");
    session.type("\r");
  }
}

Figures measure(int keyBlink, int keys) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quarvento-bench-XXXXXX").string();
  std::filesystem::path folder = mkdtemp(pattern.data());
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  writeArchive(folder, keyBlink);

  Figures figures;
  {
    TerminalSession session({.program = programPath("quarvento"),
                             .environment = {"SDL_AUDIODRIVER=dummy"}});
    session.waitForText("Come ti chiami?");
    session.type("Banco\r");
    session.waitForText("MENU' PRINCIPALE");
    session.type("F");
    awaitPhrase(session);
    measureWaiting(session, figures);
    typeKeys(session, keys, figures);
  }
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(folder);
  return figures;
}

constexpr double kWaitingTargetPercent = 0.2, kPlainBytesTarget = 40, kGuidedBytesTarget = 150,
                 kEchoMedianTargetMs = 5, kEchoWorstTargetMs = 20;

void line(const std::string& what, double value, const char* unit, double target) {
  std::printf("%-11s %-44s %10.3f %-6s (target < %g) %s\n", "quarvento", what.c_str(), value, unit,
              target, value < target ? "ok" : "OVER TARGET");
}

void part(const std::string& what, double value, const char* unit) {
  std::printf("%-11s   %-42s %10.3f %s\n", "quarvento", what.c_str(), value, unit);
}

void report(const std::string& way, const Figures& f, double bytesTarget) {
  line(way + ": CPU while waiting for a key", f.waitingProgramPercent + f.waitingOtherPercent, "%",
       kWaitingTargetPercent);
  part("of which the program's thread", f.waitingProgramPercent, "%");
  part("of which the sound thread", f.waitingOtherPercent, "%");
  line(way + ": bytes per accepted key, median", median(f.bytes), "bytes", bytesTarget);
  part("mean", mean(f.bytes), "bytes");
  part("most", *std::max_element(f.bytes.begin(), f.bytes.end()), "bytes");
  line(way + ": key to echo, median of " + std::to_string(f.echoMs.size()), median(f.echoMs), "ms",
       kEchoMedianTargetMs);
  line(way + ": key to echo, worst of " + std::to_string(f.echoMs.size()),
       *std::max_element(f.echoMs.begin(), f.echoMs.end()), "ms", kEchoWorstTargetMs);
}

}  // namespace

int main(int argc, char** argv) {
  int keys = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  report("plain typing", measure(0, keys), kPlainBytesTarget);
  report("guided typing", measure(1, keys), kGuidedBytesTarget);
  return 0;
}
