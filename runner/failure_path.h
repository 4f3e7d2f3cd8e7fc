#pragma once
// The program's one failure path: what the screen shows of a console failure and what the
// pupil reads once the program has stopped on it.

#include <array>
#include <string>

#include "console/console.h"
#include "console/console_error.h"

namespace quarvento {

// The two lines of the failure path, code page 437: " errore n. 61 " and "alla riga n. 200 ".
std::array<std::string, 2> failureLines(const ConsoleError& failure);

// What the program tells once it has stopped on a failure (UTF-8, a line each): the failure
// lines as the screen showed them (unless the screen still shows them), then what they mean
// in plain words, the file and detail.
std::string failureReport(const ConsoleError& failure, bool withFailureLines = true);

// The two lines on the screen where the cursor stands, in the colours in force. The program
// then ends (run_ending.h), giving the screen back and repeating them.
void fatalError(Console& console, const ConsoleError& failure);

}  // namespace quarvento
