// quarvento next to gtypist, another typing tutor for the terminal, in one run and under the
// same pseudo-terminal: start to the first screen and peak memory (starts interleaved, so a
// busy moment of the machine falls on both), the shared libraries mapped there, and the
// bytes written for each key typed right in a phrase (quarvento in guided typing, the
// keyboard picture following the keys; gtypist in a speed test). gtypist is a yardstick
// only; without it (apt-get install -y gtypist) this says so and measures nothing.
//   bench_yardstick [starts, 20 by default]

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace quarvento::e2e {
namespace {

using bench::printFigure;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kGtypist = "/usr/bin/gtypist";
constexpr const char* kPhrase = "la sala della fase falsa di la";
constexpr int kWidth = 40;
// Targets against gtypist's own figures in the same run.
constexpr double kStartRatio = 1.15, kMemoryRatio = 1.6, kMostLibraries = 12;

struct Tutor {
  std::string name;
  TerminalSession::Options options;
  std::string firstScreenText;  // the last text its first screen draws before it waits
};

struct Starts {
  std::vector<double> milliseconds;
  long peakKilobytes = 0;
  std::size_t libraries = 0;
};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One start: to the first screen, the libraries mapped there, then ended by SIGTERM.
bool startOnce(const Tutor& tutor, Starts& starts) {
  Clock::time_point start = Clock::now();
  TerminalSession session(tutor.options);
  if (!session.waitForText(tutor.firstScreenText)) {
    std::printf("%s: no first screen\n%s", tutor.name.c_str(), session.screenText().c_str());
    return false;
  }
  starts.milliseconds.push_back(millisecondsSince(start));
  session.waitForQuiet(30ms);
  starts.libraries = std::max(starts.libraries, mappedLibraries(session.pid()).size());
  session.signal(SIGTERM);
  session.waitForExit();
  starts.peakKilobytes = std::max(starts.peakKilobytes, session.peakMemoryKilobytes());
  return true;
}

// Bytes after each key of the phrase but the last, until 10 ms pass with nothing more.
std::vector<double> bytesPerKey(TerminalSession& session, const std::string& phrase) {
  std::vector<double> bytes;
  for (std::size_t i = 0; i + 1 < phrase.size(); ++i) {
    std::size_t before = session.bytesReceived();
    session.type(phrase.substr(i, 1));
    session.waitForQuiet(10ms);
    bytes.push_back(static_cast<double>(session.bytesReceived() - before));
  }
  return bytes;
}

std::vector<double> quarventoGuidedBytes() {
  testing::TemporaryDirectory folder;
  std::ofstream archive("Banco.rec", std::ios::binary);
  for (int row = 0; row < 10; ++row) archive << "0,\"        \",0,0\r\n";
  archive << "0\r\n0\r\n1\r\n0\r\n1\r\n1\r\n1\r\n";  // sounds off, guided typing, lesson 1
  archive.close();
  TerminalSession session({.program = programPath("quarvento")});
  session.waitForText("Come ti chiami?");
  session.type("Banco\r");
  session.waitForText("MENU' PRINCIPALE");
  std::vector<double> bytes;
  for (int phrase = 0; phrase < 4; ++phrase) {
    session.type(phrase == 0 ? "F" : "\r");
    ConsoleView view = session.console(kWidth);
    session.waitUntil([&] { return view.line(2).size() > 1 && view.line(21).empty() && view.text(7, 4, 1) == "╔"; });
    session.waitForQuiet(100ms);
    std::string text = view.line(2).substr(1);
    std::vector<double> more = bytesPerKey(session, text);
    bytes.insert(bytes.end(), more.begin(), more.end());
    session.type(text.substr(text.size() - 1));
    session.waitForText("F=Fine");
  }
  return bytes;
}

std::vector<double> gtypistBytes(const Tutor& gtypist) {
  std::vector<double> bytes;
  for (int phrase = 0; phrase < 4; ++phrase) {
    TerminalSession session(gtypist.options);
    session.waitForText(gtypist.firstScreenText);
    session.waitForQuiet(100ms);
    std::vector<double> more = bytesPerKey(session, kPhrase);
    bytes.insert(bytes.end(), more.begin(), more.end());
  }
  return bytes;
}

void report(const std::string& what, double quarvento, double gtypist, const char* unit,
            std::optional<double> ratioTarget) {
  printFigure("quarvento", what, quarvento, unit);
  printFigure("gtypist", what, gtypist, unit);
  printFigure("quarvento", what + ", against gtypist", quarvento / gtypist, "x", ratioTarget);
}

}  // namespace
}  // namespace quarvento::e2e

int main(int argc, char** argv) {
  using namespace quarvento::e2e;
  int startCount = 20;
  if (argc > 1) std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), startCount);
  if (access(kGtypist, X_OK) != 0) {
    std::printf("gtypist non è installato (apt-get install -y gtypist): nessun confronto\n");
    return 0;
  }
  quarvento::testing::TemporaryDirectory folder;
  std::ofstream(folder.path() / "prova.typ") << "B:Prova\nS:" << kPhrase << "\n";
  Tutor quarvento{"quarvento", {.program = programPath("quarvento")}, "Come ti chiami? "};
  Tutor gtypist{"gtypist", {.program = kGtypist, .arguments = {(folder.path() / "prova.typ").string()}},
                kPhrase};
  Starts ours, theirs;
  for (int run = 0; run < startCount; ++run)
    if (!startOnce(quarvento, ours) || !startOnce(gtypist, theirs)) return 1;
  std::string of = " of " + std::to_string(startCount);
  report("start to the first screen, median" + of, quarvento::bench::percentile(ours.milliseconds, 50),
         quarvento::bench::percentile(theirs.milliseconds, 50), "ms", kStartRatio);
  report("peak memory (resident), most" + of, ours.peakKilobytes / 1024.0, theirs.peakKilobytes / 1024.0,
         "MB", kMemoryRatio);
  printFigure("quarvento", "shared libraries mapped at the name prompt, sound off", static_cast<double>(ours.libraries),
              "", kMostLibraries + 0.5);
  printFigure("gtypist", "shared libraries mapped at its first screen", static_cast<double>(theirs.libraries), "");
  std::vector<double> guided = quarventoGuidedBytes(), typed = gtypistBytes(gtypist);
  report("bytes per key typed right in a phrase, mean", quarvento::bench::mean(guided),
         quarvento::bench::mean(typed), "bytes", 1.0);
  report("bytes per key typed right in a phrase, median", quarvento::bench::percentile(guided, 50),
         quarvento::bench::percentile(typed, 50), "bytes", 1.0);
}
