#pragma once
// How a run of the program ended, the same for both editions: each edition builds its
// device, sound and storage, runs the program inside a try, and hands whatever it throws to
// endingOfFailure from the one catch block:
//     RunEnding ending;
//     try { ...; runProgram(state); } catch (...) { ending = endingOfFailure(screen, stays); }
// The terminal then gives the screen back, prints the report and exits with the status; the
// page shows the report and offers to start again.

#include <string>

#include "console/console.h"

namespace quarvento {

struct RunEnding {
  bool failed = false;
  // As a shell sees it: 0, 1 for a failure, 128 + n when signal n (or 0) ended the input.
  int exitStatus = 0;
  // UTF-8, a line each; empty when there is nothing to tell.
  std::string report;
};

// Only from inside a catch block: the ending of the exception in flight. A console failure
// is also shown on `screen` (null while the program has no screen yet); the report leaves
// out its two lines when the screen shows them and stays once given back (a Linux console).
RunEnding endingOfFailure(Console* screen, bool screenStaysAfterEnd);

}  // namespace quarvento
