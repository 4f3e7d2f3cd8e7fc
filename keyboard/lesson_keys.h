#pragma once
// The lines of the main menu that tell which key the lesson introduces and which are known.

#include <string>

#include "session/program_state.h"

namespace quarvento {

// Prints one to three lines at the cursor and leaves it at column 1 of the next row.
void showLessonKeys(const ProgramState& state);

// What a lesson introduces, in words a synthesiser reads key by key: "a s d f l spazio",
// "g", "o accentata", "maiusc.destro".
std::string spokenLessonKeys(int lesson);

}  // namespace quarvento
