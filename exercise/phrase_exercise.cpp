#include "exercise/phrase_exercise.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/colours.h"
#include "console/cp437.h"
#include "exercise/exercise_result.h"
#include "exercise/tunes.h"
#include "keyboard/key_names.h"
#include "keyboard/keyboard_picture.h"

namespace quarvento {

using namespace colour;

namespace {

constexpr int kCopyRow = 3;
// Speech variant: the row of short messages (a wrong key, the next key, a right key's
// name), and the rows of the longer texts (the marks of the phrase, its rest), above the
// picture and then below it.
constexpr int kSpeechMessageRow = 4;
constexpr std::array kSpeechTextRows{5, 6, 20, 21, 22, 23, 24};
constexpr double kSpeechMessageSeconds = 2;
// Long enough for the reader to take the cleared line as a change of its own, apart from
// the echo of the next key.
constexpr double kSpeechSettleSeconds = 0.15;
// Long enough for the reader to have echoed a key on its own before more is written.
constexpr double kSpeechEchoSeconds = 0.12;
// How fast a reader says a text, for the parts of one that needs more rows than there are.
constexpr double kSpeechCharactersPerSecond = 12;
// Speech variant: the keys that help while typing, and never count as errors.
constexpr char kRestOfPhraseKey = kTab, kNextKeyKey = kBackspace;
constexpr int kSpeechBlankLine = 35;

// Space has index 0; 1..120 are the places of the key table.
int keyIndex(char character) { return static_cast<unsigned char>(character) - 32; }
bool hasKeyPlace(int index) { return index >= 1 && index <= kLastKeyCode - 32; }

// Lesson 28 appends the Enter to every phrase, also to an empty one.
bool nothingToType(const std::string& phrase) {
  return phrase.empty() || phrase == std::string(1, kEnter);
}

void drawExerciseKeyboard(const ProgramState& state) {
  Console& console = state.session.console;
  if (!halfScreen(state.pupil.settings)) {
    drawKeys(keyboardPainter(state));
    drawKeyboardFrame(keyboardPainter(state));
    return;
  }
  console.setWidth(80);
  console.setColour(kBlack, kWhite, kBlue);
  console.clearScreen();
  drawLessonKeyboard(keyboardPainter(state), state.pupil.lessonNumber);
}

// The cursor waits after the text: a reader takes a cursor that then moves one column to
// the right, as it does to the copy's first place, for a key typed, and spells out the
// whole change of the screen as its echo.
// True when a key ended the pause.
bool showOnFirstRow(const ProgramState& state, const std::string& text, double pauseSeconds) {
  Console& console = state.session.console;
  console.locate(1, 1);
  console.print(text);
  bool keyTyped = console.pauseSeconds(pauseSeconds);
  console.locate(1, 1);
  // A phrase longer than usual is wiped whole.
  console.printLine(std::string(std::max<std::size_t>(kSpeechBlankLine, text.size()), ' '));
  return keyTyped;
}

// The pieces of a spoken text, each ending after a comma or a full stop, so that no name is
// broken between rows; a piece longer than a row goes word by word.
std::vector<std::string> spokenPieces(const std::string& text, std::size_t cells) {
  std::vector<std::string> pieces;
  std::string piece;
  auto add = [&](const std::string& whole) {
    if (whole.size() <= cells) {
      pieces.push_back(whole);
      return;
    }
    for (std::size_t at = 0; at < whole.size();) {
      std::size_t end = std::min(whole.find(' ', at), whole.size());
      pieces.push_back(whole.substr(at, std::min(end - at, cells)));
      at = end == whole.size() ? end : end + 1;
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    piece += text[i];
    bool ends = (text[i] == ',' || text[i] == '.') && (i + 1 == text.size() || text[i + 1] == ' ');
    if (!ends) continue;
    add(piece);
    piece.clear();
    ++i;  // the blank after it
  }
  if (!piece.empty()) add(piece);
  return pieces;
}

// A spoken text in rows of at most `cells` characters, broken between its pieces.
std::vector<std::string> spokenRows(const std::string& text, int cells) {
  std::vector<std::string> rows;
  std::string row;
  for (const std::string& piece : spokenPieces(text, static_cast<std::size_t>(cells))) {
    if (!row.empty() && row.size() + 1 + piece.size() > static_cast<std::size_t>(cells)) {
      rows.push_back(row);
      row.clear();
    }
    row += (row.empty() ? "" : " ") + piece;
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

void clearRow(Console& console, int row) {
  console.locate(row, 1);
  console.print(std::string(static_cast<std::size_t>(console.width()), ' '));
}

// The cursor right after the copy, where the next key's echo goes: in the speech variant
// shown, so that the reader echoes each key typed there, and only that key; hidden, it
// tells the terminal where the next change starts.
void placeCursorAfterCopy(const ProgramState& state, const PhraseRun& run) {
  state.session.console.locate(kCopyRow, run.position + 1, state.session.speech());
}

// Speech variant: a text on the text rows, all of it. One that needs more rows than there
// are comes in parts, each left for the time a reader takes to say it; a key typed
// meanwhile ends the reading, to be served.
void showSpokenText(const ProgramState& state, const PhraseRun& run, const std::string& text) {
  Console& console = state.session.console;
  std::vector<std::string> rows = spokenRows(text, console.width() - 1);
  for (std::size_t first = 0;;) {
    std::size_t characters = 0;
    for (int row : kSpeechTextRows) {
      clearRow(console, row);
      if (first >= rows.size()) continue;
      console.locate(row, 1);
      console.print(rows[first]);
      characters += rows[first++].size();
    }
    placeCursorAfterCopy(state, run);
    if (first >= rows.size()) return;
    if (console.pauseSeconds(static_cast<double>(characters) / kSpeechCharactersPerSecond)) return;
  }
}

// The Enter that lesson 28 appends is typed, not shown.
std::string shownPart(const std::string& phrase) {
  if (!phrase.empty() && phrase.back() == kEnter) return phrase.substr(0, phrase.size() - 1);
  return phrase;
}

// Speech variant: the readings of the phrase one after the other on the first row, the
// keys that help while typing told in the first phrase of the program. A key typed meanwhile
// ends them, to be served as the first key typed; the phrase and its marks are shown anyway.
void presentSpokenPhrase(ProgramState& state, const PhraseRun& run) {
  Console& console = state.session.console;
  const std::string shown = shownPart(run.phrase);
  struct Reading {
    std::string_view text;
    double seconds;
  };
  std::vector<Reading> readings = {{"Questa \x8A la frase da riscrivere.", 3}, {shown, 4}};
  bool tellKeys = !state.session.phraseKeysTold;
  if (tellKeys) {
    readings.push_back({"Premi TAB per sentire il resto,", 3});
    readings.push_back({"CANCELLA per il tasto da premere.", 3});
  }
  readings.push_back({"Ripeto", 2});
  bool cut = false;
  for (const Reading& reading : readings)
    if ((cut = showOnFirstRow(state, std::string(reading.text), reading.seconds))) break;
  if (tellKeys && !cut) state.session.phraseKeysTold = true;
  console.locate(1, 1);
  console.setColour(kBlue, kWhite, kBlue);
  console.printLine(shown);
  // Capitals, accents and punctuation must be typed, yet a synthesiser reading the phrase
  // does not say them.
  std::string marks = spokenMarks(shown);
  if (!marks.empty()) showSpokenText(state, run, "Nella frase: " + marks);
}

// DSA mode: the voice reads what is to be typed; in the speech variant the pupil's screen
// reader already does.
void sayAloud(const ProgramState& state, const std::string& cp437Text) {
  if (state.session.dsa && !state.session.speech() && state.session.speaker != nullptr) state.session.speaker->say(cp437::toUtf8(cp437Text));
}

void presentPhrase(ProgramState& state, const PhraseRun& run) {
  Console& console = state.session.console;
  if (state.session.speech()) {
    presentSpokenPhrase(state, run);
    return;
  }
  console.locate(2, 2);
  console.setColour(kBlue, kWhite, kBlue);
  console.printLine(shownPart(run.phrase));
  if (state.session.dsa) {
    console.show();  // the phrase on the screen as the voice starts
    sayAloud(state, shownPart(run.phrase));
  }
}

// DSA mode: the word being typed, or the next one while its space is awaited, stands out
// on the model in reverse video; the others stay as they were drawn.
constexpr int kModelRow = 2, kWrongSignRow = 4;
constexpr char kWrongSign = '^';

struct WordPlaces {
  int start = 0, end = 0;  // 1-based, end past the last character
};

WordPlaces wordAt(const std::string& shown, int position) {
  int size = static_cast<int>(shown.size());
  int start = position;
  while (start <= size && shown[static_cast<std::size_t>(start - 1)] == ' ') ++start;
  while (start > 1 && start <= size && shown[static_cast<std::size_t>(start - 2)] != ' ') --start;
  int end = start;
  while (end <= size && shown[static_cast<std::size_t>(end - 1)] != ' ') ++end;
  return {start, end};
}

void drawModelPart(Console& console, const std::string& shown, WordPlaces part, bool marked) {
  if (part.end <= part.start) return;
  console.locate(kModelRow, part.start + 1);
  if (marked)
    console.setColour(kWhite, kBlue, kBlue);
  else
    console.setColour(kBlue, kWhite, kBlue);
  console.print(shown.substr(static_cast<std::size_t>(part.start - 1), static_cast<std::size_t>(part.end - part.start)));
}

void markWordBeingTyped(const ProgramState& state, PhraseRun& run) {
  if (!state.session.dsa || state.session.speech()) return;
  const std::string shown = shownPart(run.phrase);
  WordPlaces word = wordAt(shown, run.position);
  if (word.start == run.markedWordStart) return;
  if (run.markedWordStart > 0) {
    WordPlaces done = wordAt(shown, run.markedWordStart);
    drawModelPart(state.session.console, shown, done, false);
    sayAloud(state, shown.substr(static_cast<std::size_t>(done.start - 1), static_cast<std::size_t>(done.end - done.start)));
  }
  drawModelPart(state.session.console, shown, word, true);
  run.markedWordStart = word.start;
}

// DSA mode: a wrong key shows a sign under the place to type again, not only a colour or
// a tone; the right key takes it away.
void showWrongSign(const ProgramState& state, const PhraseRun& run, bool shown) {
  if (!state.session.dsa || state.session.speech()) return;
  Console& console = state.session.console;
  console.locate(kWrongSignRow, run.position + 1);
  console.setColour(kRed, kWhite, kBlue);
  console.print(std::string(1, shown ? kWrongSign : ' '));
}

// DSA mode: while the phrase is typed a browser shows its rows made to be read; they go
// with the phrase, however it ends.
class PhraseRowsShown {
 public:
  explicit PhraseRowsShown(ProgramState& state) : console_(state.session.console), shown_(state.session.dsa && !state.session.speech()) {
    if (!shown_) return;
    console_.setReadingRows({.modelRow = kModelRow,
                             .background = state.session.dsaBackground == DsaBackground::paleBlue
                                               ? ReadingBackground::paleBlue
                                               : ReadingBackground::cream});
  }
  ~PhraseRowsShown() {
    if (shown_) console_.setReadingRows({});
  }
  PhraseRowsShown(const PhraseRowsShown&) = delete;
  PhraseRowsShown& operator=(const PhraseRowsShown&) = delete;

 private:
  Console& console_;
  bool shown_;
};

// Speech variant: the last key is echoed on its own before the result is written, and the
// lines below the copy go, or the result's rows would be read with what they left. The
// pause comes after the last key, so outside the typing time.
void clearSpeechLines(const ProgramState& state) {
  Console& console = state.session.console;
  console.sleepSeconds(kSpeechSettleSeconds);
  clearRow(console, kSpeechMessageRow);
  for (int row : kSpeechTextRows) clearRow(console, row);
}

// Speech variant: a short text on the message row, sent to the screen at once.
void showOnMessageRow(const ProgramState& state, const PhraseRun& run, std::string text) {
  Console& console = state.session.console;
  // Wider than the row, it would wrap onto the text rows.
  text.resize(std::min(text.size(), static_cast<std::size_t>(console.width() - 1)));
  console.locate(kSpeechMessageRow, 1);
  console.printLine(text);
  placeCursorAfterCopy(state, run);
  console.show();
}

// The message stays for a while, or until the next key, then goes; only the settling of
// the cleared line is left out of the typing time. After the last key nothing is waited
// for: the result follows.
void clearMessageRowLater(const ProgramState& state, PhraseRun& run) {
  Console& console = state.session.console;
  if (run.position > run.length) return;
  console.pauseSeconds(kSpeechMessageSeconds);
  clearRow(console, kSpeechMessageRow);
  placeCursorAfterCopy(state, run);
  run.settleStart = console.steadySeconds();
  console.sleepSeconds(kSpeechSettleSeconds);
  run.settleEnd = console.steadySeconds();
}

void tellOnMessageRow(const ProgramState& state, PhraseRun& run, const std::string& text) {
  showOnMessageRow(state, run, text);
  clearMessageRowLater(state, run);
}

std::string withArticle(char key) { return spokenKeyWithArticle(std::string(1, key)); }

// The key wanted first, as a cut-short reading still tells it; then the key typed.
std::string wrongKeyText(const ProgramState& state, const PhraseRun& run, Key key) {
  std::string wanted = "ci vuole " + withArticle(run.expected);
  std::string typed = key.isCharacter() ? withArticle(key.character()) : spokenKeyName(key);
  std::string text = wanted + ", non " + typed;
  return static_cast<int>(text.size()) >= state.session.console.width() ? wanted : text;
}

// Speech variant: a right key a reader says like another (a capital, an accented letter, a
// sign) or not at all (a blank) is named after the reader's own echo of it, unless the next
// key is already there to cut the name short. A key typed ahead waits until the reader has
// taken in the echo, or the two would come in one change, which a reader does not echo.
void followEcho(const ProgramState& state, PhraseRun& run, char typed) {
  Console& console = state.session.console;
  if (!state.session.speech()) return;
  bool named = confirmedByName(typed) && !console.readerEchoesEveryKey();
  bool last = run.position > run.length;
  auto nextKeyThere = [&] { return !last && console.keyWaiting(); };
  if (!named && !nextKeyThere()) return;
  console.sleepSeconds(kSpeechEchoSeconds);
  if (named && !nextKeyThere()) tellOnMessageRow(state, run, spokenKeyName(std::string_view(&typed, 1)));
}

// The rest of the phrase from the character to type, marks included, on the text rows.
void readRestOfPhrase(const ProgramState& state, const PhraseRun& run) {
  std::string rest = shownPart(run.phrase).substr(static_cast<std::size_t>(run.position - 1));
  std::string spoken = spokenPhrasePart(rest);
  showSpokenText(state, run, "Resto: " + (spoken.empty() ? "invio." : spoken));
}

// Speech variant: Tab and Backspace help and are no errors. True when the key was one.
bool servedHelpKey(const ProgramState& state, PhraseRun& run, Key key) {
  if (!state.session.speech()) return false;
  if (key == kRestOfPhraseKey) {
    readRestOfPhrase(state, run);
    return true;
  }
  if (key == kNextKeyKey) {
    tellOnMessageRow(state, run, "prossimo tasto: " + spokenKeyName(std::string_view(&run.expected, 1)));
    return true;
  }
  return false;
}

void drawShiftFor(const ProgramState& state, const KeyPlace& place) {
  if (place.shift != 1) return;
  if (pairsWithLeftShift(place))
    drawLeftShift(state.session.console);
  else
    drawRightShift(state.session.console);
}

void drawCharacterKey(const ProgramState& state, int index, int colour) {
  Console& console = state.session.console;
  if (index == 0) {
    console.setColour(colour, kWhite, kBlue);
    drawSpaceBar(state.session.console);
    return;
  }
  if (!hasKeyPlace(index)) return;
  KeyPlace place = keyPlace(state.session.keyTable, index + 32);
  console.setColour(colour, kBrightWhite, kBlue);
  drawKey(state.session.console, place.row, place.column);
  drawShiftFor(state, place);
}

// Drawn again only when its colour changes: the same picture as drawing it at every
// poll, without sending the same cells over and over.
void drawExpectedKey(const ProgramState& state, PhraseRun& run) {
  if (run.keyColour == run.drawnKeyColour) return;
  run.drawnKeyColour = run.keyColour;
  if (run.expected == kEnter) {
    state.session.console.setColour(run.keyColour, kBrightWhite, kBlue);
    drawEnterKey(state.session.console);
  } else {
    drawCharacterKey(state, keyIndex(run.expected), run.keyColour);
  }
  placeCursorAfterCopy(state, run);
}

void takeNextCharacter(const ProgramState& state, PhraseRun& run) {
  run.expected = run.phrase[static_cast<std::size_t>(run.position - 1)];
  run.drawnKeyColour = -1;
  // The key to look for starts blinking at once, so that it reaches the terminal in the
  // same frame as the echo of the key before it.
  if (state.pupil.settings.keyBlink) {
    run.keyColour = kBlinkingBlack;
    drawExpectedKey(state, run);
  }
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

// In the speech variant the message goes to the screen with the key, ahead of the tone,
// which holds the program while it sounds.
void sayWrongKey(const ProgramState& state, PhraseRun& run, Key key) {
  showWrongSign(state, run, true);
  if (state.session.speech()) showOnMessageRow(state, run, wrongKeyText(state, run, key));
  if (state.pupil.settings.beepMode != BeepMode::off) state.session.console.playKeyTone(kErrorTone);
  if (state.session.speech()) clearMessageRowLater(state, run);
}

int copyColour(const ProgramState& state, const PhraseRun& run) {
  if (state.session.speech()) return kRed;
  return state.pupil.settings.keyBlink ? run.keyColour : kBlack;
}

// Echoes the expected character under its model; true when the phrase is complete.
bool acceptCharacter(const ProgramState& state, PhraseRun& run) {
  Console& console = state.session.console;
  showWrongSign(state, run, false);
  console.locate(kCopyRow, run.position + 1, state.session.speech());
  console.setColour(copyColour(state, run), kWhite, kBlue);
  // The Enter of lesson 28 leaves nothing visible. The cursor stays after the echo, where
  // the next one goes: hidden, the terminal is sent no cursor moves; shown (speech), the
  // reader's key echo says just the character typed.
  console.print(run.expected == kEnter ? std::string() : std::string(1, run.expected));
  if (state.pupil.settings.beepMode == BeepMode::everyKey) console.beep();
  char typed = run.expected;
  ++run.position;
  bool complete = run.position > run.length;
  if (!complete) {
    markWordBeingTyped(state, run);
    takeNextCharacter(state, run);
  }
  followEcho(state, run, typed);
  return complete;
}

bool plainKey(const ProgramState& state, PhraseRun& run, Key key) {
  if (key == run.expected) return acceptCharacter(state, run);
  countWrongKey(run, key);
  sayWrongKey(state, run, key);
  return false;
}

bool guidedKey(const ProgramState& state, PhraseRun& run, Key key) {
  bool right = key == run.expected;
  if (right && run.expected == kEnter) {
    state.session.console.setColour(state.pupil.settings.textColour(), kBrightWhite, kBlue);
    drawEnterKey(state.session.console);
    return true;
  }
  run.keyColour = right ? kBlue : kBlinkingBlack;
  if (!right) {
    sayWrongKey(state, run, key);
    // Told in words in the speech variant; drawn in the picture, it is read as a row of
    // box lines.
    if (!state.session.speech()) drawCharacterKey(state, keyIndex(key.character()), kBlinkingBlack);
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
void typePhrase(const ProgramState& state, PhraseRun& run) {
  Console& console = state.session.console;
  bool guided = state.pupil.settings.keyBlink;
  markWordBeingTyped(state, run);
  takeNextCharacter(state, run);
  placeCursorAfterCopy(state, run);
  // A key typed during the presentation is the first one typed, once the reader has the
  // phrase and its marks.
  if (state.session.speech() && console.keyWaiting()) console.sleepSeconds(kSpeechEchoSeconds);
  for (;;) {
    Key key = console.awaitKey();
    if (servedHelpKey(state, run, key)) continue;
    if (state.session.dsa && key == kTab) {  // the phrase again, costing nothing
      sayAloud(state, shownPart(run.phrase));
      continue;
    }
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
  Console& console = state.session.console;
  drawExerciseKeyboard(state);
  if (nothingToType(state.session.currentPhrase)) {
    console.clearScreen();
    return std::nullopt;
  }
  PhraseRun run;
  run.phrase = phraseForScreen(state.session.currentPhrase, console.width());
  run.length = static_cast<int>(run.phrase.size());
  clearTopRows(state.session.console);
  // Tab says the phrase again in the DSA mode: the browser must hand it on meanwhile.
  bool tabTaken = state.session.speech() || state.session.dsa;
  PhraseRowsShown rowsShown(state);
  presentPhrase(state, run);
  if (tabTaken) console.setTabTaken(true);
  typePhrase(state, run);
  if (tabTaken) console.setTabTaken(false);
  if (state.session.speech()) clearSpeechLines(state);
  return run;
}

Next runPhraseExercise(ProgramState& state) {
  std::optional<PhraseRun> run = typePhraseExercise(state);
  if (!run) return Next::resumeMainMenu;
  return showExerciseResult(state, *run);
}

}  // namespace quarvento
