/*
 * Runs one round of practice on the keys a pupil gets wrong and tells how they went before and
 * now. runTargetedReview reads the history into one KeyRecord, picks weak keys and phrases that
 * hold them, and gathers the typed results in a second KeyRecord, so the old figures stay apart
 * for the closing comparison. When there is nothing to review it leaves early with a message,
 * before the review's own screens are drawn. The functions that word a key or a rate only return
 * text, and the screens here print it.
 */
#include "navigation/targeted_review.h"

#include <algorithm>
#include <cmath>

#include "console/colours.h"
#include "text/cp437.h"
#include "exercise/exercise_result.h"
#include "exercise/phrase_exercise.h"
#include "keyboard/key_names.h"
#include "keyboard/keyboard_picture.h"
#include "navigation/main_menu.h"
#include "session/review_phrases.h"
#include "userdata/pupil_history.h"

namespace quarvento {

using namespace colour;

namespace {

constexpr int kMenuWidth = 40;
constexpr std::size_t kMessageWidth = 34;  // the message box's inside, columns 5 to 38
// Columns 2 to 39, so the last column of the 40 stays free.
constexpr std::size_t kLineWidth = 38;     // a line from column 2

// The pupil's first name, capital first, as praise uses it; empty without a name.
std::string praiseName(const ProgramState& state) {
  // Without a space find gives npos and substr keeps the whole name; a name that begins with a
  // space comes out empty.
  std::string name = state.pupil.pupilName.substr(0, state.pupil.pupilName.find(' '));
  // The empty case goes first because substr(1) on an empty string throws.
  return name.empty() ? std::string() : cp437::upperCase(name[0]) + name.substr(1);
}

// Praise by the pupil's name, for everyone alike: "text, Anna!" when the name fits in
// `width` columns, else "text!".
std::string withPraiseName(std::string text, const ProgramState& state, std::size_t width) {
  std::string name = praiseName(state);
  // The 3 counts the comma, the space and the exclamation mark. "Nessun tasto da ripassare" has 25
  // characters, so in 34 columns a name of up to 6 letters fits.
  if (!name.empty() && text.size() + 3 + name.size() <= width) return text + ", " + name + "!";
  return text + "!";
}

// One line in the message box, time to read it, and the menu again.
Next sayInOneLine(const ProgramState& state, std::string_view message) {
  Console& console = state.session.console;
  drawMessageBox(keyboardPainter(state));
  console.locate(3, 5);
  console.printLine(message);
  console.pauseSeconds(3);
  console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
  clearTopRows(state.session.console);
  return Next::mainMenu;
}

void printAt(Console& console, int row, std::string_view text) {
  console.locate(row, 2);
  console.printLine(text);
}

// One character per key, in the order of the list.
std::string weakKeysOf(const std::vector<KeyFigures>& weak) {
  std::string keys;
  for (const KeyFigures& key : weak) keys += key.key;
  return keys;
}

// A cleared screen of the review with its heading on row 1, ordinary text colours after it.
void startReviewScreen(const ProgramState& state, std::string_view heading) {
  Console& console = state.session.console;
  console.setWidth(kMenuWidth);
  console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
  console.clearScreen();
  console.setColour(state.session.speech() ? kBlue : kRed, kWhite, kBlue);
  printAt(console, 1, heading);
  console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
}

// The keys on the picture and in words, until the pupil is ready.
void showWeakKeys(const ProgramState& state, const std::vector<KeyFigures>& weak) {
  Console& console = state.session.console;
  startReviewScreen(state, "RIPASSO MIRATO");
  printAt(console, 2, "I tasti che sbagli pi\x97 spesso:");
  int row = 3;
  for (const KeyFigures& key : weak)
    printAt(console, row++, "  " + reviewedKeyName(state.session.variant, key.key) + ": " +
                                timesInTen(key.wrong, key.expected));
  drawKeys(keyboardPainter(state));
  drawKeyboardFrame(keyboardPainter(state));
  markKeys(keyboardPainter(state), weakKeysOf(weak));
  console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
  printAt(console, 20, "Ora " + std::to_string(kReviewPhraseCount) + " frasi per esercitarli.");
  printAt(console, 22, "Premi un tasto per cominciare.");
  console.awaitKey();
}

void showOutcome(const ProgramState& state, const std::vector<KeyFigures>& weak, const KeyRecord& today) {
  Console& console = state.session.console;
  startReviewScreen(state, "Com'\x8A andato il ripasso");
  int row = 3;
  // Each key takes three lines and a blank one: three keys fill rows 3 to 5, 7 to 9 and 11 to 13.
  // A sixth key would run into the prompt on row 22.
  for (const KeyFigures& before : weak) {
    for (const std::string& line : reviewOutcomeLines(state, before, today.figuresOf(before.key)))
      printAt(console, row++, line);
    ++row;
  }
  printAt(console, 22, "Premi un tasto per tornare al men\x97.");
  console.awaitKey();
}

}  // namespace

std::string timesInTen(int wrong, int expected) {
  // Also keeps the division below from a zero count.
  if (wrong <= 0 || expected <= 0) return "mai";
  // Halves round away from zero: 1 wrong in 4 gives 2.5 and reads as 3, while 1 in 30 gives 0.33,
  // rounds to 0 and needs the wording of the next line.
  long inTen = std::lround(10.0 * wrong / expected);
  if (inTen == 0) return "meno di 1 volta su 10";
  return std::to_string(inTen) + (inTen == 1 ? " volta su 10" : " volte su 10");
}

std::string reviewedKeyName(Variant variant, char key) {
  std::string_view asRead(&key, 1);
  if (variant == Variant::speech) return spokenKeyName(asRead);
  // Where char is signed, codes from 0x80 up would be negative and miss the range of accented
  // letters below.
  auto code = static_cast<unsigned char>(key);
  bool letterOrDigit = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ||
                       (code >= '0' && code <= '9') || (code >= 0x80 && code <= 0x97);
  return letterOrDigit ? std::string(asRead) : spokenKeyName(asRead);
}

std::vector<std::string> reviewOutcomeLines(const ProgramState& state, const KeyFigures& before,
                                            const KeyFigures& today) {
  std::vector<std::string> lines{reviewedKeyName(state.session.variant, before.key) + ":",
                                 "  prima sbagliavi " + timesInTen(before.wrong, before.expected) + ","};
  // A key that never came up also has no errors, so this test must precede the praise. The "come
  // prima" case compares the worded rates, not the exact ones: 3 in 10 before and 7 in 25 today
  // both read "3 volte su 10", and calling that better would puzzle the pupil.
  if (today.expected == 0)
    lines.push_back("  oggi non c'era nelle frasi.");
  else if (today.wrong == 0)
    lines.push_back(withPraiseName("  oggi mai: complimenti", state, kLineWidth));
  else if (timesInTen(today.wrong, today.expected) == timesInTen(before.wrong, before.expected))
    lines.push_back("  oggi " + timesInTen(today.wrong, today.expected) + ": come prima.");
  else
    lines.push_back("  oggi " + timesInTen(today.wrong, today.expected) +
                    (today.rate() < before.rate() ? ": meglio!" : "."));
  return lines;
}

Next runTargetedReview(ProgramState& state) {
  KeyRecord before;
  before.add(readPupilHistory(state.session.console.storage(), state.pupil.archiveFileName));
  if (before.empty()) return sayInOneLine(state, "Non hai ancora scritto frasi.");
  std::vector<KeyFigures> weak = before.weakKeys();
  if (weak.empty()) return sayInOneLine(state, withPraiseName("Nessun tasto da ripassare", state, kMessageWidth));
  // The size test matters: resize alone would pad a shorter list with blank keys.
  if (weak.size() > kReviewedKeys) weak.resize(kReviewedKeys);
  std::vector<std::string> phrases =
      chooseReviewPhrases(phrasesUpToLesson(state.session.console, state.pupil.lessonNumber,
                                            state.session.lessonPhrases),
                          weakKeysOf(weak), kReviewPhraseCount);
  if (phrases.empty()) return sayInOneLine(state, "Nessuna frase con i tuoi tasti.");

  showWeakKeys(state, weak);
  KeyRecord today;
  for (const std::string& phrase : phrases) {
    // The exercise receives only the state, so the phrase reaches it through the session.
    state.session.currentPhrase = phrase;
    if (state.pupil.lessonNumber == kEnterLesson) state.session.currentPhrase += kEnter;
    state.session.console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
    clearTopRows(state.session.console);
    clearBottomRows(state.session.console);
    std::optional<PhraseRun> run = typePhraseExercise(state);
    // A phrase without a run adds nothing to today's figures, and the review goes on with the
    // next.
    if (!run) continue;
    HistoryEntry recorded;
    Next answer = showReviewResult(state, *run, recorded);
    // Added before the answer is looked at, so the last phrase counts even when the pupil stops
    // there.
    today.add(recorded);
    if (answer != Next::phraseExercise) break;  // F: the review ends here
  }
  showOutcome(state, weak, today);
  return mainMenuOnClearedScreen(state);
}

}  // namespace quarvento
