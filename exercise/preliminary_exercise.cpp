#include "exercise/preliminary_exercise.h"

#include <algorithm>
#include <string_view>

#include "console/colours.h"
#include "exercise/tunes.h"
#include "keyboard/key_names.h"
#include "keyboard/keyboard_picture.h"
#include "session/key_table.h"

namespace quarvento {

using namespace colour;
using namespace box;

namespace {

// The drill's pauses are counted; one count lasts this long, which makes the flash of a
// key a quarter of a second and the wait before a target one second.
constexpr double kSecondsPerCount = 0.0005;
constexpr int kCountsBeforeTarget = 2000;
constexpr int kCountsKeyFlash = 500;
constexpr int kCountsShiftFlash = 600;

constexpr std::size_t kLettersOfKeyOrder = 21;

constexpr int kLowerToCapital = 32;
constexpr std::string_view kEnterCell = "\x01";    // ☺
constexpr std::string_view kEnterInBox = "<\xD9";  // <┘

constexpr int kTargetRow = 4, kTargetColumn = 20;
constexpr int kBoxTop = 3, kBoxColumn = 18;
constexpr int kStripTop = 20, kCellRow = 21, kStripBottom = 22, kStripColumn = 14;
constexpr int kContinuePromptRow = 24, kContinuePromptColumn = 3;
constexpr int kSpeechPromptRow = 4, kSpeechPromptColumn = 10, kSpeechErrorRow = 1;

constexpr std::string_view kContinuePrompt = "  <INVIO> CONTINUA  - <Z>  STOP  ";
constexpr std::string_view kSpeechContinuePrompt = "INVIO. CONTINUA  ... Z. STOP           ";

// Lessons 26 to 28 teach the right Shift, the left Shift and Enter, on the letters.
bool teachesShiftOrEnter(int lesson) { return lesson > kLastLetterLesson; }

void setTextColour(const ProgramState& state) {
  state.session.console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
}

// The drill's pauses hold the screen still; keys pressed meanwhile stay waiting.
void pauseCounts(const ProgramState& state, int counts) {
  if (!state.session.speech()) state.session.console.sleepSeconds(counts * kSecondsPerCount);
}

void drawStrip(const ProgramState& state) {
  Console& console = state.session.console;
  console.locate(kStripTop, kStripColumn);
  console.print(edgeLine(kDownRight, kAcrossSingleDown, kTrialsPerSeries, kDownLeft));
  console.locate(kStripBottom, kStripColumn);
  console.print(edgeLine(kUpRight, kAcrossSingleUp, kTrialsPerSeries, kUpLeft));
  console.locate(kCellRow, kStripColumn);
  console.print(std::string(1, kUpDown));
  console.locate(kCellRow, kStripColumn + kTrialsPerSeries + 1);
  console.print(std::string(1, kUpDown));
}

void drawTargetBox(const ProgramState& state) {
  Console& console = state.session.console;
  console.setColour(kRed, kWhite, kBlue);
  console.locate(kBoxTop, kBoxColumn);
  console.printLine(edgeLine(kDownRight, kAcross, 3, kDownLeft));
  console.locate(kBoxTop + 1, kBoxColumn);
  console.printLine(edgeLine(kUpDown, ' ', 3, kUpDown));
  console.locate(kBoxTop + 2, kBoxColumn);
  console.printLine(edgeLine(kUpRight, kAcross, 3, kUpLeft));
}

void blankSpeechPrompt(const ProgramState& state) {
  state.session.console.locate(kSpeechPromptRow, kSpeechPromptColumn);
  state.session.console.printLine(std::string(36, ' '));
}

Key targetKey(const DrillRun& run) { return run.target[0]; }
bool targetIsEnter(const DrillRun& run) { return targetKey(run) == kEnter; }

// The speech variant's prompt, repeated after a wrong key and while Enter is awaited.
void announceTarget(const ProgramState& state, const DrillRun& run) {
  Console& console = state.session.console;
  console.locate(kSpeechPromptRow, kSpeechPromptColumn);
  if (targetIsEnter(run)) {
    console.printLine(std::string(36, ' '));
    console.pauseSeconds(1);
    console.locate(kSpeechPromptRow, kSpeechPromptColumn);
    console.printLine("Premi il tasto: INVIO");
    // As long on the screen as a letter's prompt, or the synthesiser could not read it.
    console.pauseSeconds(1);
    return;
  }
  // The whole prompt row: a longer name left a letter behind, which the reader would say.
  console.printLine(std::string(36, ' '));
  console.pauseSeconds(1);
  console.locate(kSpeechPromptRow, kSpeechPromptColumn);
  console.setColour(kBlue, kWhite);
  console.printLine("Premi il tasto: " + spokenKeyName(run.target));
  console.pauseSeconds(1);
}

void showTarget(const ProgramState& state, const DrillRun& run) {
  if (state.session.speech()) {
    announceTarget(state, run);
    return;
  }
  state.session.console.locate(kTargetRow, kTargetColumn);
  state.session.console.printLine(targetIsEnter(run) ? kEnterInBox : std::string_view(run.target));
}

// DSA mode: the error tone only where the pupil turned the tone on again in the preferences
// (the mode turns it off), and never a tune.
bool errorToneSounds(const ProgramState& state) { return !state.session.dsa || state.pupil.settings.beepMode != BeepMode::off; }
bool tuneSounds(const ProgramState& state) { return !state.session.dsa && state.pupil.settings.musicAfterScores; }

// DSA mode, standard variant: a wrong key is answered by a kind line above the target box,
// which goes with the right key.
constexpr int kKindLineRow = 1, kKindLineColumn = 2;
constexpr std::string_view kKindLine = "Quasi! Guarda il tasto che lampeggia.";

// What the speech variant says of a wrong key: in the DSA mode without the word "errore",
// the key pressed named as the phrase exercise names it ("Quasi! Hai premuto la k").
std::string wrongKeyTold(const ProgramState& state, Key key) {
  if (!state.session.dsa) return "errore, hai premuto " + spokenKeyName(key);
  std::string pressed = key.isCharacter() ? spokenKeyWithArticle(std::string(1, key.character())) : spokenKeyName(key);
  return "Quasi! Hai premuto " + pressed;
}

void markWrongKey(const ProgramState& state, DrillRun& run, Key key) {
  Console& console = state.session.console;
  if (errorToneSounds(state)) console.playKeyTone(kErrorTone);
  ++run.drillErrors;
  if (state.session.speech()) {
    std::string told = wrongKeyTold(state, key);
    console.locate(kSpeechErrorRow, 1);
    console.printLine(told);
    console.pauseSeconds(4);
    console.locate(kSpeechErrorRow, 1);
    console.printLine(std::string(std::max<std::size_t>(28, told.size()), ' '));
    announceTarget(state, run);
    return;
  }
  console.locate(kCellRow, kStripColumn + run.trial);
  console.setColour(kBlinkingBlack, kWhite, kBlue);
  console.printLine(run.cellChar);
  setTextColour(state);
  if (state.session.dsa) {
    console.locate(kKindLineRow, kKindLineColumn);
    console.print(kKindLine);
  }
}

// One flash of the target's key, and of its Shift when it needs one.
void flashTargetKey(const ProgramState& state, const DrillRun& run) {
  KeyPlace place = keyPlace(state.session.keyTable, static_cast<unsigned char>(run.target[0]));
  highlightKey(keyboardPainter(state), place.row, place.column);
  pauseCounts(state, kCountsKeyFlash);
  if (place.shift == 1) {
    if (pairsWithLeftShift(place)) {
      highlightLeftShift(keyboardPainter(state));
      pauseCounts(state, kCountsShiftFlash);
      drawLeftShift(state.session.console);
    } else {
      highlightRightShift(keyboardPainter(state));
      pauseCounts(state, kCountsShiftFlash);
      drawRightShift(state.session.console);
    }
  }
  drawKey(state.session.console, place.row, place.column);
  pauseCounts(state, kCountsKeyFlash);
  if (state.session.speech()) blankSpeechPrompt(state);
}

// Polls until the target comes; every other key is a wrong key, every empty poll a flash.
void awaitTarget(const ProgramState& state, DrillRun& run) {
  for (;;) {
    Key key = state.session.console.readKey();
    if (key == targetKey(run)) {
      if (targetIsEnter(run)) {
        setTextColour(state);
        drawEnterKey(state.session.console);
      }
      return;
    }
    if (!key.none()) {
      markWrongKey(state, run, key);
      continue;
    }
    if (state.session.speech()) blankSpeechPrompt(state);
    if (targetIsEnter(run)) {
      state.session.console.setColour(kBlinkingBlack, kWhite, kBlue);
      drawEnterKey(state.session.console);
      if (state.session.speech()) announceTarget(state, run);
    } else {
      flashTargetKey(state, run);
    }
  }
}

// The trial's cell: black on white when typed right at once, white on black after errors.
void markTrialDone(const ProgramState& state, const DrillRun& run) {
  Console& console = state.session.console;
  if (state.session.speech()) {
    console.beep();
    return;
  }
  if (state.session.dsa) {
    console.locate(kKindLineRow, kKindLineColumn);
    console.print(std::string(kKindLine.size(), ' '));
  }
  int column = kStripColumn + run.trial;
  bool withoutErrors = console.charAt(kCellRow, column) == ' ';
  console.locate(kCellRow, column);
  if (withoutErrors)
    console.setColour(kBlack, kWhite, kBlue);
  else
    console.setColour(kWhite, kBlack, kBlue);
  console.printLine(run.cellChar);
  setTextColour(state);
  console.beep();
}

void runTrial(const ProgramState& state, DrillRun& run) {
  if (!state.session.speech()) drawTargetBox(state);
  setTextColour(state);
  run.target =
      chooseDrillTarget(state.session.console, state.session.keyTable, state.pupil.lessonNumber, run);
  state.session.console.locate(kTargetRow, kTargetColumn);
  state.session.console.printLine("  ");
  pauseCounts(state, kCountsBeforeTarget);
  showTarget(state, run);
  run.cellChar = targetIsEnter(run) ? std::string(kEnterCell) : run.target;
  awaitTarget(state, run);
  markTrialDone(state, run);
}

// " 0": the count with the blank of its sign and none after it.
std::string errorCountText(int errors) {
  std::string text = formatNumber(errors);
  text.pop_back();
  return text;
}

// DSA mode: the series told as the phrase's result is, by its right keys out of all.
std::string rightKeysOfSeries(const DrillRun& run) {
  return "Completo: " + formatNumberBare(kTrialsPerSeries) + " tasti giusti su " +
         formatNumberBare(kTrialsPerSeries + run.drillErrors);
}

constexpr int kSeriesLineRow = 23;

void endSeries(const ProgramState& state, const DrillRun& run) {
  Console& console = state.session.console;
  if (run.drillErrors == 0) {
    console.setColour(kBlinkingRed, kWhite, kBlue);
    if (!state.session.speech()) drawStrip(state);
    if (tuneSounds(state)) playRandomTune(state.session.console);
  }
  if (!state.session.speech()) {
    if (state.session.dsa) {
      console.locate(kSeriesLineRow, kContinuePromptColumn);
      setTextColour(state);
      console.print(rightKeysOfSeries(run));
    }
    console.locate(kContinuePromptRow, kContinuePromptColumn);
    console.setColour(kWhite, kRed, kBlue);
    console.print(kContinuePrompt);
    console.setColour(kBlue, kWhite, kBlue);
    return;
  }
  // The cursor goes to the blank row only with the text: alone there, it is read as "blank".
  console.pauseSeconds(1);
  console.locate(kContinuePromptRow, 1);
  console.setColour(kBlue, kWhite, kBlue);
  console.print(state.session.dsa ? rightKeysOfSeries(run) : "Esercizio completo, errori " + errorCountText(run.drillErrors));
  console.pauseSeconds(4);
  console.locate(kContinuePromptRow, 1);
  console.print(kSpeechContinuePrompt);
}

// True for Enter (another series), false for Z; other keys are ignored.
bool askAnotherSeries(const ProgramState& state) { return state.session.console.awaitChoice({kEnter, 'Z'}) == kEnter; }

// The keys a lesson's drill draws from.
std::string drillKeysFor(int lesson) {
  if (teachesShiftOrEnter(lesson)) return std::string(keyOrder.substr(0, kLettersOfKeyOrder));
  return knownKeys(lesson);
}

}  // namespace

DrillRun startDrill(int lesson) {
  return DrillRun{.drillKeys = drillKeysFor(lesson), .newKey = newKey(lesson)};
}

std::string chooseDrillTarget(Console& console, const KeyTable& keyTable, int lesson,
                              const DrillRun& run) {
  // 1 or 2: one of the drill keys; 3 or 4: the new key. Drawn even where it is overruled,
  // so that every lesson takes its numbers from the generator in the same order.
  int kind = static_cast<int>(console.randomUnit() * 4) + 1;
  if (lesson == 1 || teachesShiftOrEnter(lesson)) kind = 1;

  std::string target = run.newKey;
  if (kind <= 2) {
    auto place = static_cast<std::size_t>(console.randomUnit() * run.drillKeys.size());
    target = run.drillKeys.substr(place, 1);
  }
  if (!teachesShiftOrEnter(lesson)) return target;

  // Rounded to the nearest whole number, 0.5 itself giving 0.
  bool roundsToZero = console.randomUnit() <= 0.5;
  if (!roundsToZero) return target;
  if (lesson == kEnterLesson) return std::string(1, kEnter);
  // Lesson 26 asks the capitals typed with the right Shift, lesson 27 those with the left.
  bool leftShift = pairsWithLeftShift(keyPlace(keyTable, static_cast<unsigned char>(target[0])));
  bool capital = leftShift == (lesson == kLeftShiftLesson);
  if (capital) target[0] = static_cast<char>(target[0] - kLowerToCapital);
  return target;
}

Next runPreliminaryExercise(ProgramState& state) {
  Console& console = state.session.console;
  if (state.session.speech()) {
    console.clearScreen();
    console.setColour(kBlue, kWhite);
    console.printLine("Esercizi preliminari");
    // The picture comes with the title, or the reader would read its lines on their own.
    setTextColour(state);
    drawKeys(keyboardPainter(state));
    console.pauseSeconds(2);
  }
  DrillRun run = startDrill(state.pupil.lessonNumber);
  clearTopRows(state.session.console);
  clearBottomRows(state.session.console);
  setTextColour(state);
  drawKeys(keyboardPainter(state));

  for (;;) {
    console.setColour(kRed, kWhite, kBlue);
    // The strip of trials is a picture; read, it would be a made-up word after each trial.
    if (!state.session.speech()) drawStrip(state);
    for (run.trial = 1; run.trial <= kTrialsPerSeries; ++run.trial) runTrial(state, run);
    endSeries(state, run);
    if (!askAnotherSeries(state)) break;
    clearBottomRows(state.session.console);
    run.drillErrors = 0;
  }

  clearTopRows(state.session.console);
  clearBottomRows(state.session.console);
  console.setColour(kBlue, kWhite, kBlue);
  return Next::mainMenu;
}

}  // namespace quarvento
