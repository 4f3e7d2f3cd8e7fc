#include "navigation/main_menu.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "console/colours.h"
#include "console/cp437.h"
#include "exercise/phrase_exercise.h"
#include "keyboard/keyboard_picture.h"
#include "keyboard/lesson_keys.h"
#include "exercise/preliminary_exercise.h"
#include "navigation/lesson_change.h"
#include "session/lesson_phrases.h"
#include "navigation/startup.h"
#include "navigation/targeted_review.h"
#include "pupil/class_goal.h"
#include "pupil/weak_keys.h"
#include "text/teacher_text.h"
#include "userdata/best_scores.h"
#include "userdata/phrase_editor.h"
#include "userdata/pupil_history.h"
#include "userdata/reconfigure.h"

namespace quarvento {

using namespace colour;

namespace {

constexpr int kGoalRow = 25;
constexpr std::size_t kMenuLineWidth = 39;  // the last row's last column stays free of a scroll

// "Fine lavoro - confermi?": S or s ends the program on an 80-column screen; any other
// key brings the menu back over the box.
Next confirmExit(ProgramState& state) {
  Console& console = state.session.console;
  drawMessageBox(keyboardPainter(state));
  console.locate(3, 5);
  console.printLine(state.session.speech() ? "Fine lavoro. Confermi? (Si/No)" : "Fine lavoro - confermi?(S/N)");
  Key key = console.awaitKey();
  if (key == 'S' || key == 's') {
    console.setWidth(80);
    return Next::endProgram;
  }
  console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
  clearTopRows(state.session.console);
  return Next::mainMenu;
}

// What each key of the menu starts, tested in this order; the lower-case letter acts alike.
struct MenuChoice {
  char letter;
  Next (*start)(ProgramState&);
};

constexpr MenuChoice kChoices[] = {
    {'F', [](ProgramState&) { return Next::phraseExercise; }},
    {'P', runPreliminaryExercise},
    {'E', confirmExit},
    {'M', editPhraseArchive},
    {'T', [](ProgramState& s) { showBestScores(s); return mainMenuOnClearedScreen(s); }},
    {'R', [](ProgramState& s) { reconfigure(s); return mainMenuOnClearedScreen(s); }},
    {'C', changeLesson},
    {'D', runTargetedReview},
};

std::string decimal(int n) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, n);
  return std::string(digits, result.ptr);
}

void drawTitleAndLesson(const ProgramState& state) {
  Console& console = state.session.console;
  console.locate(2, 12);
  if (!state.session.speech()) {
    console.setColour(kRed, kWhite, kBlue);
    console.printLine("MENU' PRINCIPALE");
    console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
    console.print("lezione numero:");
    console.setColour(kRed, kWhite, kBlue);
    console.printLine(" " + decimal(state.pupil.lessonNumber));
    return;
  }
  console.setColour(kBlue, kWhite, kBlue);
  console.printLine("MENU' PRINCIPALE");
  console.pauseSeconds(2);
  bool announce = state.session.announceLesson == 1;
  if (!announce) console.setColour(kRed, kWhite);
  console.printLine("lezione numero  " + decimal(state.pupil.lessonNumber));
  if (announce) console.pauseSeconds(3);
}

// A key letter in white on red within a choice in red on white.
void printChoice(Console& console, std::string_view letter, std::string_view rest) {
  console.setColour(kWhite, kRed);
  console.print(letter);
  console.setColour(kRed, kWhite);
  console.print(rest);
}

// The way out: a browser tab has no DOS to go back to.
std::string_view exitChoice(const ProgramState& state) {
  return state.session.inBrowser() ? "Fine lavoro" : "Esci al DOS";
}

void drawStandardChoices(Console& console, std::string_view exitText) {
  console.print(" ");
  printChoice(console, "P", "-es.Preliminare   ");
  printChoice(console, "T", "-Tabella record");
  console.printLine();
  console.print(" ");
  printChoice(console, "F", "-es.sulle Frasi   ");
  printChoice(console, "M", "-Modifica frasi");
  console.printLine();
  console.print(" ");
  printChoice(console, "C", "-Cambio lezione   ");
  printChoice(console, "R", "-Riconfiguraz. ");
  console.printLine();
  console.print("             ");
  printChoice(console, "E", "-" + std::string(exitText));
  console.printLine();
  console.print("             ");
  printChoice(console, "D", "-Ripasso mirato");
}

constexpr int kChoicesRow = 20, kLastChoicesRow = 24;
// Speech variant: the key that shows every choice where only the short menu is shown.
constexpr char kWholeMenuKey = 'H';

// Blanks the rows of the choices, so that a shorter menu leaves nothing of a longer one.
void clearChoices(Console& console) {
  for (int row = kChoicesRow; row <= kLastChoicesRow; ++row) {
    console.locate(row, 1);
    console.print(std::string(static_cast<std::size_t>(console.width()), ' '));
  }
  console.locate(kChoicesRow, 1);
}

// Speech variant: on a return to the menu only the choices most used, and the key for all.
void drawShortSpeechChoices(Console& console, std::string_view exitText) {
  console.printLine(" F Frasi, P Preliminare,");
  console.print(" E. " + std::string(exitText) + ", H tutte le scelte");
}

// Two columns of plain red text, each part written from its own column.
void drawSpeechChoices(Console& console, std::string_view exitText) {
  struct Row {
    std::string_view left;
    std::string_view right;
  };
  constexpr Row kRows[] = {
      {" P Preliminare      ", "T Tabella record"},
      {" F Frasi            ", "M Modifica frasi"},
      {" C Cambio lezione   ", "R Riconfigura   "},
  };
  int row = 20;
  for (const Row& choice : kRows) {
    console.printLine(choice.left);
    console.locate(row++, 21);
    console.printLine(choice.right);
  }
  console.printLine("             E. " + std::string(exitText));
  console.print("             D. Ripasso mirato");
}

// The class's goal, when the teacher has set one in the folder; nothing when the file is
// missing or cannot be read (the register tells the teacher what is wrong with it).
std::optional<ClassGoal> classGoal(Console& console) {
  try {
    Storage& storage = console.storage();
    if (!storage.exists(kClassGoalFileName)) return std::nullopt;
    return readClassGoal(teacherTextAsUtf8(storage.readWhole(kClassGoalFileName))).goal;
  } catch (const ConsoleError&) {
    return std::nullopt;
  }
}

// DSA mode: the goal's speed is not asked of the pupil, as the register does not ask it: the
// first day of a result at the goal's lesson or a later one, in the table or the history.
std::optional<int> lessonReachedOn(const ProgramState& state, const ClassGoal& goal) {
  ClassGoal lessonAlone = goal;
  lessonAlone.speed = 0;
  std::optional<int> first = goalReachedInTable(lessonAlone, state.pupil.scoreTable);
  for (const HistoryEntry& entry :
       newestHistoryEntries(state.session.console.storage(), state.pupil.archiveFileName, kHistoryLimitBytes)) {
    std::optional<int> day = dayNumber(entry.date);
    if (day && countsAsPersonsResult(entry) && entry.lesson >= goal.lesson && (!first || *day < *first)) first = day;
  }
  return first;
}

// "Obiettivo: lezione 8 a 120 entro 22/12", or reached, on the last row; in the DSA mode
// without the speed ("Obiettivo: lezione 8 entro 22/12").
void drawClassGoal(const ProgramState& state) {
  std::optional<ClassGoal> goal = classGoal(state.session.console);
  if (!goal) return;
  bool dsa = state.session.dsa;
  std::string target = "lezione " + decimal(goal->lesson) + (dsa ? "" : " a " + decimal(goal->speed));
  std::string deadline = dateOfDay(goal->lastDay).substr(0, 5);
  std::optional<int> today = dayNumber(state.session.todayText);
  std::optional<int> reachedOn = dsa ? lessonReachedOn(state, *goal) : goalReachedInTable(*goal, state.pupil.scoreTable);
  std::string line;
  switch (goalStateOn(*goal, reachedOn, today.value_or(0))) {
    case GoalState::reached:
    case GoalState::late: line = "Obiettivo raggiunto: " + target + "!"; break;
    case GoalState::notYet: line = "Obiettivo: " + target + " entro " + deadline; break;
    case GoalState::missed: line = "Obiettivo scaduto: " + target; break;
  }
  Console& console = state.session.console;
  console.locate(kGoalRow, 1);
  console.setColour(state.pupil.settings.textColour(), kWhite);
  line.resize(kMenuLineWidth, ' ');
  console.print(line);
  console.setColour(kRed, kWhite);  // the menu's colours, in which the editor's screens appear
}

// Everything after the banner's position and colour have been settled.
void drawMenuFromBanner(ProgramState& state) {
  Console& console = state.session.console;
  console.printLine(kBanner);
  drawTitleAndLesson(state);
  if (state.session.speech())
    console.setColour(kRed, kWhite);
  else
    console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
  showLessonKeys(state);
  console.printLine("");
  drawLessonKeyboard(keyboardPainter(state), state.pupil.lessonNumber);
  console.locate(kChoicesRow, 1);
  console.setColour(kRed, kWhite, kBlue);
  if (state.session.speech()) {
    // The whole menu with the lesson announced (at the start, after a lesson change).
    clearChoices(console);
    if (state.session.announceLesson == 1)
      drawSpeechChoices(console, exitChoice(state));
    else
      drawShortSpeechChoices(console, exitChoice(state));
    state.session.announceLesson = 0;
  } else {
    drawStandardChoices(console, exitChoice(state));
  }
  drawClassGoal(state);
}

// Speech variant: every choice in place of the short menu, read as the only change.
void showWholeSpeechMenu(const ProgramState& state) {
  Console& console = state.session.console;
  console.setColour(kRed, kWhite, kBlue);
  clearChoices(console);
  drawSpeechChoices(console, exitChoice(state));
}

std::vector<Key> menuLetters(bool speech) {
  std::vector<Key> keys;
  for (const MenuChoice& choice : kChoices) keys.push_back(choice.letter);
  if (speech) keys.push_back(kWholeMenuKey);
  return keys;
}

// Keys not in the table, function and cursor keys are ignored and nothing is redrawn.
Next serveMenuKeys(ProgramState& state) {
  static const std::vector<Key> standardLetters = menuLetters(false), speechLetters = menuLetters(true);
  for (;;) {
    Key key = state.session.console.awaitChoice(state.session.speech() ? speechLetters : standardLetters);
    if (key == kWholeMenuKey) {
      showWholeSpeechMenu(state);
      continue;
    }
    for (const MenuChoice& choice : kChoices)
      if (key == choice.letter) return choice.start(state);
  }
}

}  // namespace

Next showMainMenu(ProgramState& state) {
  state.session.console.locate(1, 12);
  state.session.console.setColour(kWhite, kRed, kBlue);
  drawMenuFromBanner(state);
  return serveMenuKeys(state);
}

Next resumeMainMenu(ProgramState& state) {
  drawMenuFromBanner(state);
  return serveMenuKeys(state);
}

Next startPhraseExercise(ProgramState& state) {
  drawPhrase(state.session, state.pupil.lessonNumber);
  state.session.console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
  clearTopRows(state.session.console);
  clearBottomRows(state.session.console);
  return runPhraseExercise(state);
}

Next mainMenuOnClearedScreen(ProgramState& state) {
  state.session.console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
  state.session.console.clearScreen();
  return Next::mainMenu;
}

}  // namespace quarvento
