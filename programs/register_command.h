#pragma once
// quarvento --registro [CARTELLA] [--csv FILE] [--html FILE]: the class register of a
// folder of pupil archives, printed, and written as a sheet and as a page when asked.

#include <string_view>
#include <vector>

#include "programs/command_line.h"

namespace quarvento {

// The arguments after --registro.
CommandLineAnswer answerRegister(const std::vector<std::string_view>& arguments);

}  // namespace quarvento
