#pragma once
// Moving to another lesson (key C of the menu), and the index of the 28 lessons.


#include "navigation/navigation.h"
#include "session/program_state.h"

namespace quarvento {

// Asks the new lesson until a valid number or "I" is typed. A new lesson is saved in the
// pupil's archive at once and its phrases are read before the menu comes back.
Next changeLesson(ProgramState& state);

// The 28 lessons with the keys each introduces, until a key is pressed; then the menu.
Next showLessonIndex(ProgramState& state);

}  // namespace quarvento
