#include "navigation/lesson_change.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "console/colours.h"
#include "keyboard/keyboard_picture.h"
#include "keyboard/lesson_keys.h"
#include "session/lesson_phrases.h"
#include "navigation/main_menu.h"
#include "userdata/user_archive.h"

namespace quarvento {

using namespace colour;

namespace {

constexpr int kIndexColumnLength = 14;
// Speech variant: the index a page of lessons at a time, one a row, read in order.
constexpr int kSpokenIndexPage = 7, kSpokenIndexFirstRow = 3;
constexpr int kLessonMessageRow = 6;
constexpr std::size_t kLessonMessageWidth = 38;
constexpr int kQuestionRow = 3;

std::string askNewLesson(const ProgramState& state) {
  Console& console = state.session.console;
  drawMessageBox(keyboardPainter(state));
  if (state.session.speech()) console.setColour(kRed, kWhite);
  console.locate(4, 7);
  console.printLine("I : indice delle lezioni");
  if (!state.session.speech()) {
    console.locate(3, 7);
    return console.inputLine("Nuova lezione (max.28)", kMessageBoxLastInnerColumn);
  }
  console.setColour(kBlue, kWhite);
  console.locate(3, 7);
  console.print("Nuova lezione");
  return console.inputLine("", kMessageBoxLastInnerColumn);
}

// Under the box, on the row above the keyboard, why the answer was refused. The question
// goes from the box meanwhile, so that the reader reads it again with the box.
void showLessonMessage(const ProgramState& state, std::string message) {
  Console& console = state.session.console;
  constexpr int kBoxFirstInnerColumn = 4;
  console.locate(kQuestionRow, kBoxFirstInnerColumn);
  console.print(std::string(kMessageBoxLastInnerColumn - kBoxFirstInnerColumn + 1, ' '));
  message.resize(kLessonMessageWidth, ' ');
  console.locate(kLessonMessageRow, 2);
  console.setColour(kRed, kWhite);
  console.print(message);
  if (state.session.speech()) console.pauseSeconds(3);
}

// Which file and what is wrong with it.
void showUnreadableLesson(const ProgramState& state, int lesson, const ConsoleError& failure) {
  std::string why = failure.detail.empty() ? "errore n." + formatNumber(failure.errorNumber)
                                           : failure.detail;
  showLessonMessage(state, phraseFileNameFor(lesson) + ": " + why);
}

// A lesson whose phrases cannot be read is refused before the archive holds it: the pupil
// would otherwise meet the failure again at every start.
std::optional<LessonPhrases> readablePhrases(const ProgramState& state, int lesson) {
  try {
    return readLessonPhrases(state.session.console, lesson);
  } catch (const ConsoleError& failure) {
    showUnreadableLesson(state, lesson, failure);
    return std::nullopt;
  }
}

// "##": two places, right-aligned.
std::string twoPlaces(int n) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, n);
  std::string text(digits, result.ptr);
  return text.size() < 2 ? " " + text : text;
}

}  // namespace

Next changeLesson(ProgramState& state) {
  for (;;) {
    std::string answer = askNewLesson(state);
    if (state.session.speech()) state.session.announceLesson = 1;
    if (answer == "I" || answer == "i") return showLessonIndex(state);
    std::optional<int> lesson = lessonFromAnswer(answer);
    if (!lesson) {
      showLessonMessage(state, refusedLessonText(answer));
      continue;
    }
    std::optional<LessonPhrases> phrases = readablePhrases(state, *lesson);
    if (!phrases) continue;
    state.pupil.lessonNumber = static_cast<std::int16_t>(*lesson);
    writeUserArchive(state.session.console.storage(), state.pupil);
    state.session.phraseFileName = phraseFileNameFor(*lesson);
    state.session.lessonPhrases = std::move(*phrases);
    state.session.console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
    clearTopRows(state.session.console);
    return Next::mainMenu;
  }
}

// Speech variant: the lessons in order, a page at a time; any key turns the page, Z goes
// back to the menu at once.
void showSpokenLessonIndex(const ProgramState& state) {
  Console& console = state.session.console;
  console.setColour(kRed, kWhite, kBlue);
  console.clearScreen();
  console.printLine("INDICE LEZIONI");
  for (int first = 1; first <= kLessonCount; first += kSpokenIndexPage) {
    int last = std::min(first + kSpokenIndexPage - 1, kLessonCount);
    for (int row = 0; row < kSpokenIndexPage + 2; ++row) {
      console.locate(kSpokenIndexFirstRow + row, 1);
      console.print(std::string(static_cast<std::size_t>(console.width()), ' '));
    }
    for (int lesson = first; lesson <= last; ++lesson) {
      console.locate(kSpokenIndexFirstRow + lesson - first, 1);
      console.print("lezione " + std::to_string(lesson) + ": " + spokenLessonKeys(lesson));
    }
    console.locate(kSpokenIndexFirstRow + kSpokenIndexPage + 1, 1);
    bool lastPage = last == kLessonCount;
    console.print(lastPage ? "PREMI UN TASTO PER CONTINUARE" : "SPAZIO: avanti, Z: torna al menu'");
    Key key = console.awaitKey();
    if (!lastPage && (key == 'Z' || key == 'z')) return;
  }
}

Next showLessonIndex(ProgramState& state) {
  Console& console = state.session.console;
  if (state.session.speech()) {
    showSpokenLessonIndex(state);
    return mainMenuOnClearedScreen(state);
  }
  console.setColour(kRed, kWhite, kBlue);
  console.clearScreen();
  console.printLine("          INDICE LEZIONI");
  for (int lesson = 1; lesson <= kLessonCount; ++lesson) {
    bool firstColumn = lesson <= kIndexColumnLength;
    int row = firstColumn ? lesson + 2 : lesson - kIndexColumnLength + 2;
    int column = firstColumn ? 1 : 21;
    console.locate(row, column);
    console.printLine(twoPlaces(lesson));
    console.locate(row, column + 2);
    console.printLine("-" + state.session.lessonKeyNames[lesson - 1]);
  }
  console.locate(24, 2);
  console.setColour(kWhite, kRed, kBlue);
  console.print(" PREMI UN TASTO PER CONTINUARE ");
  console.awaitKey();
  return mainMenuOnClearedScreen(state);
}

}  // namespace quarvento
