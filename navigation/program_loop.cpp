#include "navigation/navigation.h"
#include "navigation/lesson_phrases.h"
#include "navigation/startup.h"

namespace quarvento {

void runProgram(ProgramState& state) {
  prepareProgram(state);
  showTitleScreen(state);
  loadLessonPhrases(state);
}

}  // namespace quarvento
