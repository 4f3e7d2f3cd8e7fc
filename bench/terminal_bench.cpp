// The real programs under a pseudo-terminal, as a pupil starts them: time from start to the
// title screen drawn, peak memory, CPU used while waiting at the name prompt and at the main
// menu, and the bytes written to the terminal for each keystroke echoed at the prompt.
//   bench_terminal [seconds of each wait, 10 by default]

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/waiting.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace quarvento::e2e {
namespace {

using bench::printFigure;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kStarts = 20;
constexpr double kTitleTargetMs = 50, kWaitingTargetPercent = 0.2, kBytesPerKeyTarget = 30;
// The speech variant's pauses for the synthesiser are cut short by a key that waits.
constexpr TerminalSession::Duration kSpeechTimeout{15000};

struct Program {
  const char* name;
  const char* titleText;     // the last text the title screen draws before it waits
  const char* createAnswer;  // the end of the question whether to create a new pupil's archive
  const char* skipPause;     // typed to cut a pause short; the screens after it ignore it
};

constexpr Program kPrograms[] = {
    {"quarvento", "Come ti chiami? ", "(s/n)", ""},
    {"quarventos", "programma Quarvento", "(si / no)", "x"},
};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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
  std::string of = " of " + std::to_string(kStarts);
  printFigure(program.name, "start to title screen, median" + of, bench::percentile(times, 50),
              "ms", kTitleTargetMs);
  printFigure(program.name, "start to title screen, slowest" + of, bench::largest(times), "ms",
              kTitleTargetMs);
  printFigure(program.name, "peak memory (resident), most" + of, peakKilobytes / 1024.0, "MB");
}

// Bytes written for each letter of a name typed one at a time, the way a pupil types, and
// for a Backspace.
void measureEcho(TerminalSession& session, const Program& program) {
  std::vector<double> bytes;
  for (char letter : std::string("Francescamaria")) {
    std::size_t before = session.bytesReceived();
    session.type(std::string(1, letter));
    session.waitForQuiet(40ms);
    bytes.push_back(static_cast<double>(session.bytesReceived() - before));
  }
  std::size_t backspaceBefore = session.bytesReceived();
  session.type(keys::kBackspace);
  session.waitForQuiet(40ms);
  double backspaceBytes = static_cast<double>(session.bytesReceived() - backspaceBefore);
  printFigure(program.name, "bytes per echoed keystroke at the name, mean", bench::mean(bytes),
              "bytes", kBytesPerKeyTarget);
  printFigure(program.name, "bytes per echoed keystroke at the name, most", bench::largest(bytes),
              "bytes", kBytesPerKeyTarget);
  printFigure(program.name, "bytes for a Backspace at the name", backspaceBytes, "bytes",
              kBytesPerKeyTarget);
}

// From the title screen to the name prompt, then on with a new pupil to the main menu.
void measurePromptAndMenu(const Program& program, std::chrono::milliseconds wait) {
  testing::TemporaryDirectory folder;
  TerminalSession session({.program = programPath(program.name)});
  // The title is drawn once the program first waits; then no more output comes.
  if (session.waitForText(program.titleText) && session.waitForQuiet(20ms)) session.type(program.skipPause);
  if (!session.waitForText("Come ti chiami? ", kSpeechTimeout) || !session.waitForQuiet(50ms)) {
    std::printf("%s: no name prompt\n%s", program.name, session.screenText().c_str());
    return;
  }
  bench::printWaiting(program.name, "CPU while waiting at the name prompt",
                      bench::waitingCpuPercent(session, wait), kWaitingTargetPercent);
  measureEcho(session, program);

  session.type("\r");
  if (!session.waitForText(program.createAnswer, kSpeechTimeout)) {
    std::printf("%s: no question to create the archive\n%s", program.name, session.screenText().c_str());
    return;
  }
  session.type("s" + std::string(program.skipPause));
  if (!session.waitForText("Esci al DOS", kSpeechTimeout) || !session.waitForQuiet(50ms)) {
    std::printf("%s: no main menu\n%s", program.name, session.screenText().c_str());
    return;
  }
  bench::printWaiting(program.name, "CPU while waiting at the main menu",
                      bench::waitingCpuPercent(session, wait), kWaitingTargetPercent);
}

}  // namespace
}  // namespace quarvento::e2e

int main(int argc, char** argv) {
  double waitSeconds = 10;
  if (argc > 1) {
    std::string_view text(argv[1]);
    std::from_chars(text.data(), text.data() + text.size(), waitSeconds);
  }
  auto wait = std::chrono::milliseconds(static_cast<long>(waitSeconds * 1000));
  for (const auto& program : quarvento::e2e::kPrograms) {
    quarvento::e2e::measureStart(program);
    quarvento::e2e::measurePromptAndMenu(program, wait);
  }
}
