// What the phrase exercise costs on a real terminal: the CPU while it waits for a key, the
// bytes sent for each accepted key in plain and in guided typing, and the time from a key
// written to the pseudo-terminal to its echo on the screen.
// Sound goes to SDL's dummy driver, which runs its mixing thread as a sound card would.
//   bench_exercise [keys echoed per way of typing, 1000 by default]

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "bench/waiting.h"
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

constexpr int kWidth = 40;
constexpr auto kWaitingTime = 10s;
// A key's output comes in one piece; this much silence after it means it is all in.
constexpr auto kKeyQuiet = 10ms;

// A pupil of lesson 1 with no sounds, whole screen, plain (0) or guided (1) typing.
void writeArchive(const std::filesystem::path& folder, int keyBlink) {
  std::ofstream out(folder / "Banco.rec", std::ios::binary | std::ios::trunc);
  for (int row = 0; row < 10; ++row) out << "0,\"        \",0,0\r\n";
  out << "0\r\n0\r\n1\r\n0\r\n" << keyBlink << "\r\n1\r\n1\r\n";
}

struct Figures {
  std::vector<double> echoMs;
  std::vector<double> bytes;
  std::map<std::string, double> waitingPercent;  // by thread
};

std::string awaitPhrase(TerminalSession& session) {
  ConsoleView view = session.console(kWidth);
  session.waitUntil([&] {
    return view.line(2).size() > 1 && view.line(21).empty() && view.text(7, 4, 1) == "╔";
  });
  session.waitForQuiet(100ms);
  return view.line(2).substr(1);
}

// Types phrase after phrase; every key but a phrase's last (which brings the result) is
// measured: its echo time when it shows (a blank does not), and the bytes it caused.
void typeKeys(TerminalSession& session, int keys, Figures& figures) {
  ConsoleView view = session.console(kWidth);
  while (true) {
    std::string phrase = awaitPhrase(session);
    for (std::size_t i = 0; i + 1 < phrase.size(); ++i) {
      if (static_cast<int>(figures.echoMs.size()) == keys) return;
      std::string character = phrase.substr(i, 1);
      std::size_t before = session.bytesReceived();
      Clock::time_point start = Clock::now();
      session.type(character);
      int column = static_cast<int>(i) + 2;
      if (character != " ") {
        session.waitUntil([&] { return view.text(3, column, 1) == character; });
        figures.echoMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      session.waitForQuiet(kKeyQuiet);
      figures.bytes.push_back(static_cast<double>(session.bytesReceived() - before));
    }
    session.type(phrase.substr(phrase.size() - 1));
    session.waitForText("F=Fine");
    session.type("\r");
  }
}

Figures measure(int keyBlink, int keys) {
  quarvento::testing::TemporaryDirectory folder;
  writeArchive(folder.path(), keyBlink);
  Figures figures;
  TerminalSession session({.program = programPath("quarvento"),
                           .environment = {"SDL_AUDIODRIVER=dummy"}});
  session.waitForText("Come ti chiami?");
  session.type("Banco\r");
  session.waitForText("MENU' PRINCIPALE");
  session.type("F");
  awaitPhrase(session);
  figures.waitingPercent = quarvento::bench::waitingCpuPercent(session, kWaitingTime);
  typeKeys(session, keys, figures);
  return figures;
}

constexpr double kWaitingTargetPercent = 0.2, kPlainBytesTarget = 40, kGuidedBytesTarget = 150,
                 kEchoMedianTargetMs = 5, kEchoWorstTargetMs = 20;

void report(const std::string& way, const Figures& f, double bytesTarget) {
  using namespace quarvento::bench;
  const std::string program = "quarvento";
  printWaiting(program, way + ": CPU while waiting for a key", f.waitingPercent,
               kWaitingTargetPercent);
  printFigure(program, way + ": bytes per accepted key, mean", mean(f.bytes), "bytes", bytesTarget);
  printPart(program, "median", percentile(f.bytes, 50), "bytes");
  printPart(program, "most", largest(f.bytes), "bytes");
  std::string of = " of " + std::to_string(f.echoMs.size());
  printFigure(program, way + ": key to echo, median" + of, percentile(f.echoMs, 50), "ms",
              kEchoMedianTargetMs);
  printFigure(program, way + ": key to echo, 99th percentile" + of, percentile(f.echoMs, 99), "ms");
  printFigure(program, way + ": key to echo, worst" + of, largest(f.echoMs), "ms",
              kEchoWorstTargetMs);
}

}  // namespace

int main(int argc, char** argv) {
  int keys = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  report("plain typing", measure(0, keys), kPlainBytesTarget);
  report("guided typing", measure(1, keys), kGuidedBytesTarget);
  return 0;
}
