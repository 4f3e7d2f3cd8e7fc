/*
 * Runs the program as a chain of screens: each one returns the value that selects the next, and
 * all work on the same ProgramState. The phrase editor can also run by itself, outside that chain.
 */
#include "console/colours.h"
#include "keyboard/keyboard_picture.h"
#include "session/lesson_phrases.h"
#include "navigation/main_menu.h"
#include "navigation/navigation.h"
#include "navigation/startup.h"
#include "userdata/phrase_editor.h"

namespace quarvento {
namespace {

Next runScreen(ProgramState& state, Next screen) {
  switch (screen) {
    case Next::mainMenu: return showMainMenu(state);
    case Next::resumeMainMenu: return resumeMainMenu(state);
    case Next::phraseExercise: return startPhraseExercise(state);
    // The loop in runProgram stops before passing this value; the case completes the switch.
    case Next::endProgram: break;
  }
  return Next::endProgram;
}

}  // namespace

void runProgram(ProgramState& state) {
  prepareProgram(state);
  showTitleScreen(state);
  // Must follow the title screen, which returns only once the pupil's archive has been read.
  loadLessonPhrases(state.session, state.pupil.lessonNumber);
  state.session.console.setColour(state.pupil.settings.textColour(), colour::kWhite, colour::kBlue);
  clearTopRows(state.session.console);
  for (Next next = Next::mainMenu; next != Next::endProgram;) next = runScreen(state, next);
}

void runPhraseEditorAlone(ProgramState& state, std::optional<int> lesson) {
  prepareProgram(state);
  state.session.console.setColour(colour::kRed, colour::kWhite, colour::kBlue);
  editPhrasesWithoutPupil(state, lesson);
  // prepareProgram set 40 columns; the menu's confirmed exit goes back to 80 likewise.
  state.session.console.setWidth(80);
}

}  // namespace quarvento
