#include "navigation/lesson_change.h"

#include <charconv>
#include <cmath>
#include <string>

#include "console/colours.h"
#include "keyboard/keyboard_picture.h"
#include "session/lesson_phrases.h"
#include "navigation/main_menu.h"
#include "userdata/user_archive.h"

namespace quarvento {

using namespace colour;

namespace {

constexpr int kIndexColumnLength = 14;

// The number written at the start of a text, 0 when there is none.
double leadingNumber(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc{} || !std::isfinite(value)) return 0;
  return value;
}

std::string askNewLesson(ProgramState& state) {
  Console& console = state.console;
  drawMessageBox(state);
  if (state.speech()) console.setColour(kRed, kWhite);
  console.locate(4, 7);
  console.printLine("I : indice delle lezioni");
  if (!state.speech()) {
    console.locate(3, 7);
    return console.inputLine("Nuova lezione (max.28)");
  }
  console.setColour(kBlue, kWhite);
  console.locate(3, 7);
  console.print("Nuova lezione");
  return console.inputLine("");
}

// "##": two places, right-aligned.
std::string twoPlaces(int n) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, n);
  std::string text(digits, result.ptr);
  return text.size() < 2 ? " " + text : text;
}

}  // namespace

std::optional<int> lessonFromAnswer(std::string_view answer) {
  double lesson = std::round(leadingNumber(answer));
  if (lesson < 1 || lesson > kLessonCount) return std::nullopt;
  return static_cast<int>(lesson);
}

Next changeLesson(ProgramState& state) {
  for (;;) {
    std::string answer = askNewLesson(state);
    if (state.speech()) state.announceLesson = 1;
    if (answer == "I" || answer == "i") return showLessonIndex(state);
    std::optional<int> lesson = lessonFromAnswer(answer);
    if (!lesson) continue;
    state.lessonNumber = static_cast<std::int16_t>(*lesson);
    writeUserArchive(state);
    loadLessonPhrases(state);
    state.console.setColour(state.textColour(), kWhite, kBlue);
    clearTopRows(state);
    return Next::mainMenu;
  }
}

Next showLessonIndex(ProgramState& state) {
  Console& console = state.console;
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
    console.printLine("-" + state.lessonKeyNames[lesson - 1]);
  }
  console.locate(24, 2);
  console.setColour(kWhite, kRed, kBlue);
  console.print(" PREMI UN TASTO PER CONTINUARE ");
  console.awaitKey();
  return mainMenuOnClearedScreen(state);
}

}  // namespace quarvento
