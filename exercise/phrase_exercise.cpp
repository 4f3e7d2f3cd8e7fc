#include "exercise/phrase_exercise.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/colours.h"
#include "exercise/exercise_result.h"
#include "keyboard/key_names.h"
#include "keyboard/keyboard_picture.h"

namespace quarvento {

using namespace colour;

namespace {

constexpr int kCopyRow = 3;
// Speech variant: the line that names a wrong key's expected key, and the one that names
// the characters a synthesiser reading the phrase leaves out.
constexpr int kSpeechErrorRow = 4, kSpeechMarksRow = 5;
constexpr double kSpeechErrorSeconds = 2;
// Long enough for the reader to take the cleared line as a change of its own, apart from
// the echo of the next key.
constexpr double kSpeechSettleSeconds = 0.15;
constexpr int kSpeechMarksRows = 2;
constexpr std::string_view kErrorTone = "O1L4C";
constexpr int kSpeechBlankLine = 35;

// Space has index 0; 1..120 are the places of the key table.
int keyIndex(char character) { return static_cast<unsigned char>(character) - 32; }
bool hasKeyPlace(int index) { return index >= 1 && index <= kLastKeyCode - 32; }

// Lesson 28 appends the Enter to every phrase, also to an empty one.
bool nothingToType(const std::string& phrase) {
  return phrase.empty() || phrase == std::string(1, kEnter);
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

// The cursor waits after the text: a reader takes a cursor that then moves one column to
// the right, as it does to the copy's first place, for a key typed, and spells out the
// whole change of the screen as its echo.
void showOnFirstRow(ProgramState& state, const std::string& text, double pauseSeconds) {
  Console& console = state.console;
  console.locate(1, 1);
  console.print(text);
  console.pauseSeconds(pauseSeconds);
  console.locate(1, 1);
  // A phrase longer than usual is wiped whole.
  console.printLine(std::string(std::max<std::size_t>(kSpeechBlankLine, text.size()), ' '));
}

// "Nella frase: " and the marks, broken between names into rows of `cells` characters that
// never wrap; names beyond the last row are left out.
std::vector<std::string> marksLines(const std::string& marks, int cells) {
  std::vector<std::string> lines;
  if (marks.empty()) return lines;
  std::string line = "Nella frase:";
  std::size_t start = 0;
  for (;;) {
    std::size_t end = marks.find(", ", start);
    std::string name = marks.substr(start, end == std::string::npos ? end : end - start);
    std::string next = line + " " + name + (end == std::string::npos ? "" : ",");
    if (static_cast<int>(next.size()) <= cells) {
      line = next;
    } else {
      lines.push_back(line);
      if (static_cast<int>(lines.size()) == kSpeechMarksRows) return lines;
      line = name + (end == std::string::npos ? "" : ",");
    }
    if (end == std::string::npos) break;
    start = end + 2;
  }
  lines.push_back(line);
  return lines;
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
  // Capitals, accents and punctuation must be typed, yet a synthesiser reading the phrase
  // does not say them.
  std::vector<std::string> lines = marksLines(spokenMarks(shown), console.width() - 1);
  for (std::size_t line = 0; line < lines.size(); ++line) {
    console.locate(kSpeechMarksRow + static_cast<int>(line), 1);
    console.printLine(lines[line]);
  }
}

// Speech variant: the cursor right after the copy, so that the reader echoes each key
// typed there, and only that key.
void placeCursorAfterCopy(ProgramState& state, const PhraseRun& run) {
  if (state.speech()) state.console.locate(kCopyRow, run.position + 1, true);
}

// Speech variant: the last key is echoed on its own before the result is written, and the
// lines below the copy go, or the result's rows would be read with what they left. The
// pause comes after the last key, so outside the typing time.
void clearSpeechLines(ProgramState& state) {
  Console& console = state.console;
  console.sleepSeconds(kSpeechSettleSeconds);
  for (int row = kSpeechErrorRow; row < kSpeechMarksRow + kSpeechMarksRows; ++row) {
    console.locate(row, 1);
    console.print(std::string(static_cast<std::size_t>(console.width()), ' '));
  }
}

// Speech variant: the expected key named on a line of its own for a while, then cleared.
// The next key ends the while, so it costs the pupil no time; only the settling of the
// cleared line is left out of the typing time.
void tellExpectedKey(ProgramState& state, PhraseRun& run) {
  Console& console = state.console;
  std::string text = "errore: ci vuole " + spokenKeyWithArticle(std::string(1, run.expected));
  console.locate(kSpeechErrorRow, 1);
  console.printLine(text);
  placeCursorAfterCopy(state, run);
  console.pauseSeconds(kSpeechErrorSeconds);
  console.locate(kSpeechErrorRow, 1);
  console.printLine(std::string(text.size(), ' '));
  placeCursorAfterCopy(state, run);
  run.settleStart = console.steadySeconds();
  console.sleepSeconds(kSpeechSettleSeconds);
  run.settleEnd = console.steadySeconds();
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
  if (run.expected == kEnter) {
    state.console.setColour(run.keyColour, kBrightWhite, kBlue);
    drawEnterKey(state);
  } else {
    drawCharacterKey(state, keyIndex(run.expected), run.keyColour);
  }
  placeCursorAfterCopy(state, run);
}

void takeNextCharacter(ProgramState& state, PhraseRun& run) {
  run.expected = run.phrase[static_cast<std::size_t>(run.position - 1)];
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

// As the history writes keys: the character, or 0 and the scan code for a function key.
std::string historyText(Key key) {
  if (key.isScan()) return {'\0', key.scanCode()};
  return std::string(1, key.character());
}

void countWrongKey(PhraseRun& run, Key key) {
  ++run.errorCount;
  if (run.wrongKeys.size() < kMaxWrongKeysKept)
    run.wrongKeys.push_back({std::string(1, run.expected), historyText(key)});
}

void sayWrongKey(ProgramState& state, PhraseRun& run) {
  if (state.settings.beepMode > 0) state.console.playKeyTone(kErrorTone);
  if (state.speech()) tellExpectedKey(state, run);
}

int copyColour(const ProgramState& state, const PhraseRun& run) {
  if (state.speech()) return kRed;
  return state.settings.keyBlink == 1 ? run.keyColour : kBlack;
}

// Echoes the expected character under its model; true when the phrase is complete.
bool acceptCharacter(ProgramState& state, PhraseRun& run) {
  Console& console = state.console;
  console.locate(kCopyRow, run.position + 1, state.speech());
  console.setColour(copyColour(state, run), kWhite, kBlue);
  // The Enter of lesson 28 leaves nothing visible. The cursor stays after the echo, where
  // the next one goes: hidden, the terminal is sent no cursor moves; shown (speech), the
  // reader's key echo says just the character typed.
  console.print(run.expected == kEnter ? std::string() : std::string(1, run.expected));
  if (state.settings.beepMode == 1) console.beep();
  ++run.position;
  if (run.position > run.length) return true;
  takeNextCharacter(state, run);
  return false;
}

bool plainKey(ProgramState& state, PhraseRun& run, Key key) {
  if (key == run.expected) return acceptCharacter(state, run);
  countWrongKey(run, key);
  sayWrongKey(state, run);
  return false;
}

bool guidedKey(ProgramState& state, PhraseRun& run, Key key) {
  bool right = key == run.expected;
  if (right && run.expected == kEnter) {
    state.console.setColour(state.textColour(), kBrightWhite, kBlue);
    drawEnterKey(state);
    return true;
  }
  run.keyColour = right ? kBlue : kBlinkingBlack;
  if (!right) {
    sayWrongKey(state, run);
    // Told in words in the speech variant; drawn in the picture, it is read as a row of
    // box lines.
    if (!state.speech()) drawCharacterKey(state, keyIndex(key.character()), kBlinkingBlack);
    countWrongKey(run, key);
  }
  drawExpectedKey(state, run);
  return right && acceptCharacter(state, run);
}

// The part of the settling of a cleared line that passed before the key was typed.
void leaveOutSettling(PhraseRun& run, double keySeconds) {
  run.startTime += std::clamp(keySeconds, run.settleStart, run.settleEnd) - run.settleStart;
  run.settleStart = run.settleEnd = 0;
}

// Takes keys until the last character is typed; timed from the first key to the last, as
// typed. Between keys the program sleeps (only blinking cells wake it): nothing changes
// while the pupil thinks.
void typePhrase(ProgramState& state, PhraseRun& run) {
  Console& console = state.console;
  bool guided = state.settings.keyBlink == 1;
  takeNextCharacter(state, run);
  placeCursorAfterCopy(state, run);
  for (;;) {
    Key key = console.awaitKey();
    if (!run.keySeen) {
      run.keySeen = true;
      run.startTime = console.lastKeySeconds();
    }
    leaveOutSettling(run, console.lastKeySeconds());
    bool complete = guided ? guidedKey(state, run, key) : plainKey(state, run, key);
    if (complete) {
      run.endTime = console.lastKeySeconds();
      return;
    }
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
  clearTopRows(state);
  presentPhrase(state, run);
  typePhrase(state, run);
  if (state.speech()) clearSpeechLines(state);
  return run;
}

Next runPhraseExercise(ProgramState& state) {
  std::optional<PhraseRun> run = typePhraseExercise(state);
  if (!run) return Next::resumeMainMenu;
  return showExerciseResult(state, *run);
}

}  // namespace quarvento
