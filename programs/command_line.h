#pragma once
// The few command-line options: the programs take none to run, --help and --version only
// answer and exit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/program_state.h"

namespace quarvento {

struct CommandLineAnswer {
  std::string text;  // UTF-8
  bool toStandardError = false;
  int exitStatus = 0;
};

// What the arguments ask for; nothing when the program is to run as usual.
std::optional<CommandLineAnswer> answerCommandLine(Variant variant,
                                                   const std::vector<std::string_view>& arguments);

}  // namespace quarvento
