// The real programs under a pseudo-terminal, as a pupil starts them: time from start to the
// title screen drawn, peak memory, CPU used while waiting at the name prompt, and the bytes
// written to the terminal for each keystroke echoed at the prompt.
//   bench_terminal [seconds of waiting, 10 by default]

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace quarvento::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kStarts = 20;
constexpr double kTitleTargetMs = 50, kIdleTargetPercent = 0.2, kBytesPerKeyTarget = 30;

struct Program {
  const char* name;
  const char* titleText;   // the last text the title screen draws before it waits
  const char* promptText;  // shown once the name is asked
};

// Speech: the name prompt follows a pause that a key cuts short.
constexpr Program kPrograms[] = {
    {"quarvento", "Come ti chiami? ", "Come ti chiami? "},
    {"quarventos", "programma Quarvento", "Come ti chiami? "},
};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void report(const char* program, const char* what, double value, const char* unit, double target) {
  std::printf("%-11s %-40s %10.3f %-6s (target < %g) %s\n", program, what, value, unit, target,
              value < target ? "ok" : "OVER TARGET");
}

bool waitForTitle(TerminalSession& session, const Program& program) {
  // The title is drawn once the program first waits; then no more output comes.
  return session.waitForText(program.titleText) && session.waitForQuiet(20ms);
}

void measureStart(const Program& program) {
  std::vector<double> times;
  long peakKilobytes = 0;
  for (int run = 0; run < kStarts; ++run) {
    testing::TemporaryDirectory folder;
    Clock::time_point start = Clock::now();
    TerminalSession session({.program = programPath(program.name)});
    if (!session.waitForText(program.titleText)) {
      std::printf("%s: no title screen\n%s", program.name, session.screenText().c_str());
      return;
    }
    times.push_back(millisecondsSince(start));
    session.signal(SIGTERM);
    session.waitForExit();
    peakKilobytes = std::max(peakKilobytes, session.peakMemoryKilobytes());
  }
  std::sort(times.begin(), times.end());
  report(program.name, "start to title screen, median of 20 (ms)", times[times.size() / 2], "ms",
         kTitleTargetMs);
  report(program.name, "start to title screen, slowest of 20 (ms)", times.back(), "ms", kTitleTargetMs);
  std::printf("%-11s %-40s %10.1f MB\n", program.name, "peak memory (resident)", peakKilobytes / 1024.0);
}

void measurePrompt(const Program& program, double waitSeconds) {
  testing::TemporaryDirectory folder;
  TerminalSession session({.program = programPath(program.name)});
  if (!waitForTitle(session, program)) return;
  if (std::string(program.name) == "quarventos") session.type("A");  // cuts the pause short
  if (!session.waitForText(program.promptText) || !session.waitForQuiet(50ms)) return;

  std::map<std::string, double> before = session.threadCpuSeconds();
  Clock::time_point start = Clock::now();
  session.pump(std::chrono::milliseconds(static_cast<long>(waitSeconds * 1000)));
  double elapsed = millisecondsSince(start) / 1000;
  std::map<std::string, double> after = session.threadCpuSeconds();
  double total = 0;
  for (const auto& [thread, seconds] : after) total += seconds - before[thread];
  report(program.name, "CPU while waiting at the name prompt (%)", total / elapsed * 100, "%",
         kIdleTargetPercent);
  for (const auto& [thread, seconds] : after)
    std::printf("%-11s   of which thread %-23s %10.3f %%\n", program.name, thread.c_str(),
                (seconds - before[thread]) / elapsed * 100);

  // Each letter echoed on its own, the way a pupil types.
  std::vector<std::size_t> bytes;
  for (char letter : std::string("Francescamaria")) {
    std::size_t before = session.bytesReceived();
    session.type(std::string(1, letter));
    session.waitForQuiet(40ms);
    bytes.push_back(session.bytesReceived() - before);
  }
  std::size_t backspaceBefore = session.bytesReceived();
  session.type(keys::kBackspace);
  session.waitForQuiet(40ms);
  std::size_t backspaceBytes = session.bytesReceived() - backspaceBefore;
  double mean = 0;
  for (std::size_t b : bytes) mean += static_cast<double>(b);
  mean /= static_cast<double>(bytes.size());
  report(program.name, "bytes per echoed keystroke, mean", mean, "bytes", kBytesPerKeyTarget);
  report(program.name, "bytes per echoed keystroke, most",
         static_cast<double>(*std::max_element(bytes.begin(), bytes.end())), "bytes", kBytesPerKeyTarget);
  report(program.name, "bytes for a Backspace", static_cast<double>(backspaceBytes), "bytes",
         kBytesPerKeyTarget);
}

}  // namespace
}  // namespace quarvento::e2e

int main(int argc, char** argv) {
  double waitSeconds = 10;
  if (argc > 1) {
    std::string_view text(argv[1]);
    std::from_chars(text.data(), text.data() + text.size(), waitSeconds);
  }
  for (const auto& program : quarvento::e2e::kPrograms) {
    quarvento::e2e::measureStart(program);
    quarvento::e2e::measurePrompt(program, waitSeconds);
  }
}
