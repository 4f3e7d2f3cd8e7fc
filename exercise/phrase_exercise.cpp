#include "exercise/phrase_exercise.h"

#include <algorithm>
#include <string>

#include "console/colours.h"
#include "exercise/exercise_result.h"
#include "keyboard/keyboard_picture.h"

namespace quarvento {

using namespace colour;

namespace {

constexpr int kCopyRow = 3;
constexpr std::string_view kErrorTone = "O1L4C";
constexpr int kSpeechBlankLine = 35;

// Space has index 0; 1..120 are the places of the key table.
int keyIndex(char character) { return static_cast<unsigned char>(character) - 32; }
bool hasKeyPlace(int index) { return index >= 1 && index <= kLastKeyCode - 32; }

// Lesson 28 appends the Enter to every phrase, also to an empty one.
bool nothingToType(const std::string& phrase) {
  return phrase.empty() || isEnterKey(phrase);
}

void drawExerciseKeyboard(ProgramState& state) {
  Console& console = state.console;
  if (!halfScreen(state.settings)) {
    drawKeys(state);
    drawKeyboardFrame(state);
    return;
  }
  console.setWidth(80);
  console.setColour(kBlack, kWhite, kBlue);
  console.clearScreen();
  drawLessonKeyboard(state);
}

void showOnFirstRow(ProgramState& state, const std::string& text, double pauseSeconds) {
  Console& console = state.console;
  console.locate(1, 1);
  console.printLine(text);
  console.pauseSeconds(pauseSeconds);
  console.locate(1, 1);
  // A phrase longer than usual is wiped whole.
  console.printLine(std::string(std::max<std::size_t>(kSpeechBlankLine, text.size()), ' '));
}

// The Enter that lesson 28 appends is typed, not shown.
std::string shownPart(const std::string& phrase) {
  if (!phrase.empty() && phrase.back() == kEnter) return phrase.substr(0, phrase.size() - 1);
  return phrase;
}

void presentPhrase(ProgramState& state, const PhraseRun& run) {
  Console& console = state.console;
  const std::string shown = shownPart(run.phrase);
  if (!state.speech()) {
    console.locate(2, 2);
    console.setColour(kBlue, kWhite, kBlue);
    console.printLine(shown);
    return;
  }
  showOnFirstRow(state, "Questa \x8A la frase da riscrivere.", 3);
  showOnFirstRow(state, shown, 4);
  showOnFirstRow(state, "Ripeto", 2);
  console.locate(1, 1);
  console.setColour(kBlue, kWhite, kBlue);
  console.printLine(shown);
}

void drawShiftFor(ProgramState& state, const KeyPlace& place) {
  if (place.shift != 1) return;
  if (pairsWithLeftShift(place))
    drawLeftShift(state);
  else
    drawRightShift(state);
}

void drawCharacterKey(ProgramState& state, int index, int colour) {
  Console& console = state.console;
  if (index == 0) {
    console.setColour(colour, kWhite, kBlue);
    drawSpaceBar(state);
    return;
  }
  if (!hasKeyPlace(index)) return;
  KeyPlace place = keyPlace(state.keyTable, index + 32);
  console.setColour(colour, kBrightWhite, kBlue);
  drawKey(state, place.row, place.column);
  drawShiftFor(state, place);
}

// Drawn again only when its colour changes: the same picture as drawing it at every
// poll, without sending the same cells over and over.
void drawExpectedKey(ProgramState& state, PhraseRun& run) {
  if (run.keyColour == run.drawnKeyColour) return;
  run.drawnKeyColour = run.keyColour;
  if (isEnterKey(run.expected)) {
    state.console.setColour(run.keyColour, kBrightWhite, kBlue);
    drawEnterKey(state);
    return;
  }
  drawCharacterKey(state, keyIndex(run.expected[0]), run.keyColour);
}

void takeNextCharacter(ProgramState& state, PhraseRun& run) {
  run.expected = run.phrase.substr(run.position - 1, 1);
  run.drawnKeyColour = -1;
  // The key to look for starts blinking at once, so that it reaches the terminal in the
  // same frame as the echo of the key before it.
  if (state.settings.keyBlink == 1) {
    run.keyColour = kBlinkingBlack;
    drawExpectedKey(state, run);
  }
  // For the speech synthesiser's sake a key typed ahead is lost at every new character.
  if (state.speech()) state.console.readWaitingKey();
}

void countWrongKey(PhraseRun& run, const std::string& key) {
  ++run.errorCount;
  if (run.wrongKeys.size() < kMaxWrongKeysKept) run.wrongKeys.push_back({run.expected, key});
}

void sayWrongKey(ProgramState& state) {
  if (state.settings.beepMode > 0) state.console.playKeyTone(kErrorTone);
}

int copyColour(const ProgramState& state, const PhraseRun& run) {
  if (state.speech()) return kRed;
  return state.settings.keyBlink == 1 ? run.keyColour : kBlack;
}

// Echoes the expected character under its model; true when the phrase is complete.
bool acceptCharacter(ProgramState& state, PhraseRun& run) {
  Console& console = state.console;
  console.locate(kCopyRow, run.position + 1, false);
  console.setColour(copyColour(state, run), kWhite, kBlue);
  // The Enter of lesson 28 leaves nothing visible. The hidden cursor stays after the echo,
  // where the next one goes, so the terminal is sent no cursor moves; the speech variant
  // shows its cursor to the synthesiser and moves it to the next row as always.
  std::string echo = isEnterKey(run.expected) ? std::string() : run.expected;
  if (state.speech())
    console.printLine(echo);
  else
    console.print(echo);
  if (state.settings.beepMode == 1) console.beep();
  ++run.position;
  if (run.position > run.length) return true;
  takeNextCharacter(state, run);
  return false;
}

bool plainPoll(ProgramState& state, PhraseRun& run, const std::string& key) {
  if (key.empty()) return false;
  if (key == run.expected) return acceptCharacter(state, run);
  countWrongKey(run, key);
  sayWrongKey(state);
  return false;
}

bool guidedPoll(ProgramState& state, PhraseRun& run, const std::string& key) {
  bool right = key == run.expected;
  if (right && isEnterKey(run.expected)) {
    state.console.setColour(state.textColour(), kBrightWhite, kBlue);
    drawEnterKey(state);
    return true;
  }
  run.keyColour = right ? kBlue : kBlinkingBlack;
  if (!key.empty() && !right) {
    sayWrongKey(state);
    drawCharacterKey(state, keyIndex(key[0]), kBlinkingBlack);
    countWrongKey(run, key);
  }
  drawExpectedKey(state, run);
  return right && acceptCharacter(state, run);
}

// Polls until the last character is typed; the clock follows every poll until a key comes.
void typePhrase(ProgramState& state, PhraseRun& run) {
  Console& console = state.console;
  bool guided = state.settings.keyBlink == 1;
  takeNextCharacter(state, run);
  for (;;) {
    std::string key = console.readKey();
    if (!key.empty()) run.keySeen = true;
    if (!run.keySeen) run.startTime = console.clockSeconds();
    bool complete = guided ? guidedPoll(state, run, key) : plainPoll(state, run, key);
    if (complete) return;
  }
}

}  // namespace

std::string phraseForScreen(std::string_view phrase, int columns) {
  std::size_t places = static_cast<std::size_t>(columns - 1);
  if (phrase.size() <= places) return std::string(phrase);
  if (phrase.back() == kEnter)
    return std::string(phrase.substr(0, places - 1)) + kEnter;
  return std::string(phrase.substr(0, places));
}

std::optional<PhraseRun> typePhraseExercise(ProgramState& state) {
  Console& console = state.console;
  drawExerciseKeyboard(state);
  if (nothingToType(state.currentPhrase)) {
    console.clearScreen();
    return std::nullopt;
  }
  PhraseRun run;
  run.phrase = phraseForScreen(state.currentPhrase, console.width());
  run.length = static_cast<int>(run.phrase.size());
  run.startTime = console.clockSeconds();
  clearTopRows(state);
  presentPhrase(state, run);
  typePhrase(state, run);
  return run;
}

Next runPhraseExercise(ProgramState& state) {
  std::optional<PhraseRun> run = typePhraseExercise(state);
  if (!run) return Next::resumeMainMenu;
  return showExerciseResult(state, *run);
}

}  // namespace quarvento
