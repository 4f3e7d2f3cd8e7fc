#pragma once
// Start-up: the program state's start values, today's date, the title screen and the name.

#include <string>
#include <string_view>

#include "session/program_state.h"

namespace quarvento {

// The program's name as the title screen and the menu show it, in a red band.
inline constexpr std::string_view kBanner = "   Quarvento    ";

// Start values and built-in data: start-up steps up to the title screen.
void prepareProgram(ProgramState& state);

// dd/mm/yyyy from mm-dd-yyyy.
std::string todayTextFrom(std::string_view mmddyyyy);

// The archive of a name: its first 8 characters then ".rec", kept inside the current
// directory whatever the name holds.
std::string archiveFileNameFor(std::string_view pupilName);

// Draws the title screen, asks the name and reads (or creates) the pupil's archive;
// returns with the archive read and the screen cleared.
void showTitleScreen(ProgramState& state);

}  // namespace quarvento
