#pragma once
// What both programs run, differing only in the variant: the terminal, the sound, the
// console, the program state, then the program itself; the terminal is given back on every
// way out. Answers the exit status: 0 at the pupil's exit, 1 after a failure (explained on
// standard error), 128 + n after signal n. --help and --version only answer.

#include <string_view>
#include <vector>

#include "session/program_state.h"

namespace quarvento {

int runQuarvento(Variant variant, const std::vector<std::string_view>& arguments);

}  // namespace quarvento
