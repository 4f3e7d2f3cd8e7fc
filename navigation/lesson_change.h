#pragma once
// Moving to another lesson (key C of the menu), and the index of the 28 lessons.

#include <optional>
#include <string_view>

#include "navigation/navigation.h"
#include "session/program_state.h"

namespace quarvento {

// Asks the new lesson until a valid number or "I" is typed. A new lesson is saved in the
// pupil's archive at once and its phrases are read before the menu comes back.
Next changeLesson(ProgramState& state);

// The 28 lessons with the keys each introduces, until a key is pressed; then the menu.
Next showLessonIndex(ProgramState& state);

// The lesson an answer names: the number at its start (after blanks; an optional sign,
// digits, an optional decimal part, no exponent), rounded to the nearest whole number with
// halves away from zero, when that lies from 1 to 28.
std::optional<int> lessonFromAnswer(std::string_view answer);

}  // namespace quarvento
