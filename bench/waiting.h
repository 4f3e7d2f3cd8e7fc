#pragma once
// CPU used by a program under a pseudo-terminal while it waits for a key, thread by thread.

#include <chrono>
#include <map>
#include <string>

#include "bench/figures.h"
#include "tests/e2e/terminal_session.h"

namespace quarvento::bench {

// CPU each thread of the program uses while it waits with no key pressed, as a share of one
// core: "main" for the program's own thread, the others (the sound output's) by their names.
inline std::map<std::string, double> waitingCpuPercent(e2e::TerminalSession& session,
                                                       std::chrono::milliseconds wait) {
  std::map<std::string, double> before = session.threadCpuSeconds();
  auto start = std::chrono::steady_clock::now();
  session.pump(wait);
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::map<std::string, double> percent;
  for (const auto& [thread, seconds] : session.threadCpuSeconds())
    percent[thread] = 100 * (seconds - before[thread]) / elapsed;
  return percent;
}

// The waiting figure against its target, then each thread's part of it.
inline void printWaiting(const std::string& program, const std::string& what,
                         const std::map<std::string, double>& threadPercent, double targetBelow) {
  double total = 0;
  for (const auto& [thread, percent] : threadPercent) total += percent;
  printFigure(program, what, total, "%", targetBelow);
  if (auto own = threadPercent.find("main"); own != threadPercent.end())
    printPart(program, "of which the program's thread", own->second, "%");
  for (const auto& [thread, percent] : threadPercent)
    if (thread != "main") printPart(program, "of which the sound thread " + thread, percent, "%");
}

}  // namespace quarvento::bench
