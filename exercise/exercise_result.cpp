#include "exercise/exercise_result.h"

#include <cmath>
#include <string>
#include <utility>

#include "console/colours.h"
#include "exercise/tunes.h"
#include "keyboard/keyboard_picture.h"
#include "pupil/accuracy.h"
#include "userdata/pupil_history.h"
#include "userdata/user_archive.h"

namespace quarvento {

using namespace colour;

namespace {

// The clock of the console contract moves in steps of about 1/18 s.
constexpr double kClockStepSeconds = 1.0 / 18;

constexpr int kResultPromptRow = 24;
constexpr int kHistoryNoticeRow = 23;
// A save that lasts longer says so: the pupil sees the program has not frozen.
constexpr double kSaveNoticeSeconds = 0.5;

struct ResultRows {
  int record;
  int speed;
  int errors;
};

ResultRows resultRows(const Settings& settings) {
  if (halfScreen(settings)) return {.record = 4, .speed = 5, .errors = 6};
  return {.record = 5, .speed = 21, .errors = 22};
}

enum class Record { absolute, enteredTable, ofTheDay, none };

Record recordOf(const ProgramState& state, float speed) {
  if (speed > state.pupil.scoreTable.front().speed) return Record::absolute;
  if (speed > state.pupil.scoreTable.back().speed) return Record::enteredTable;
  if (speed == state.session.dayBestSpeed) return Record::ofTheDay;
  return Record::none;
}

std::string_view recordMessage(const ProgramState& state, Record record) {
  switch (record) {
    case Record::absolute: return "     NUOVO RECORD ASSOLUTO!!    ";
    case Record::enteredTable:
      return state.session.speech() ? "     ENTRI IN CLASSIFICA!    " : "     ENTRI NELLA HIT PARADE!    ";
    case Record::ofTheDay: return "     RECORD della giornata!!    ";
    case Record::none: break;
  }
  return {};
}

// The slowest row gives way; the sort then moves the new row to its place.
void enterIntoTable(ProgramState& state, float speed, int errors) {
  state.pupil.scoreTable.back() = ScoreEntry{.speed = speed,
                                       .date = state.session.todayText,
                                       .errors = static_cast<float>(errors),
                                       .lesson = state.pupil.lessonNumber};
}

// The speed as the result row shows it; one no person types gives the bound it passed.
std::string speedText(float speed) {
  if (!isHumanResult(speed)) return "oltre " + formatNumberBare(kFastestHumanSpeed);
  return formatNumber(speed);
}

// The first result row, after the speech variant's "Frase completa" and its pause.
void beginResultRow(const ProgramState& state, const ResultRows& rows) {
  Console& console = state.session.console;
  bool speech = state.session.speech();
  if (speech) {
    console.locate(rows.speed, 2, false);
    console.setColour(kBlue, kWhite, kBlue);
    console.printLine("Frase completa");
    console.pauseSeconds(2);
  }
  console.locate(rows.speed, 2, false);
  console.setColour(speech ? kBlue : state.pupil.settings.textColour(), kWhite, kBlue);
}

void showSpeedAndErrors(const ProgramState& state, const ResultRows& rows, float speed, int errors) {
  Console& console = state.session.console;
  bool speech = state.session.speech();
  beginResultRow(state, rows);
  console.print("velocit\x85: ");
  console.print(speedText(speed));
  console.printLine(" battute al minuto");
  if (speech) console.pauseSeconds(4);
  console.locate(rows.errors, 2);
  console.print("errori:   ");
  console.printLine(formatNumber(errors));
  if (speech) console.pauseSeconds(2);
}

// In the DSA mode the pupil sees no clock: the right keys out of all (each wrong key typed
// in a place once more), said as encouragement, never as a fault.
void showRightKeys(const ProgramState& state, const ResultRows& rows, const PhraseRun& run) {
  Console& console = state.session.console;
  bool speech = state.session.speech();
  int all = run.length + run.errorCount;
  int percent = rightKeysPercent({.right = run.length, .all = all});
  beginResultRow(state, rows);
  console.printLine(formatNumberBare(run.length) + " tasti giusti su " + formatNumberBare(all) + ", il " + formatNumberBare(percent) + "%");
  if (speech) console.pauseSeconds(4);
  console.locate(rows.errors, 2);
  // \x8d is ì.
  console.printLine(run.errorCount == 0 ? "Tutti giusti: ottimo lavoro!" : "Un passo alla volta: avanti cos\x8d!");
  if (speech) console.pauseSeconds(2);
}

// Lands on the row below the record message, from column 1.
void compliment(const ProgramState& state) {
  state.session.console.printLine(" Complimenti, " + state.pupil.pupilName + "!");
  state.session.console.pauseSeconds(3);
}

// True when the result entered the table of the ten best.
bool announceRecord(ProgramState& state, const ResultRows& rows, float speed, int errors) {
  Console& console = state.session.console;
  if (!state.session.speech()) console.setColour(kBlinkingWhite, state.pupil.settings.textColour(), kRed);
  Record record = recordOf(state, speed);
  console.locate(rows.record, 4);
  if (record != Record::none) console.printLine(recordMessage(state, record));
  bool entered = record == Record::absolute || record == Record::enteredTable;
  if (state.session.speech() && record != Record::none) {
    console.pauseSeconds(3);  // time for the synthesiser to read the message
    if (entered) enterIntoTable(state, speed, errors);
    compliment(state);
  } else if (entered) {
    enterIntoTable(state, speed, errors);
  }
  if (state.pupil.settings.musicAfterScores) playRandomTune(state.session.console);
  return entered;
}

// In place of a record message; nothing is celebrated.
void announceNotValid(const ProgramState& state, const ResultRows& rows) {
  Console& console = state.session.console;
  console.locate(rows.record, 4);
  console.setColour(state.session.speech() ? kBlue : kRed, kWhite, kBlue);
  console.printLine("       RISULTATO NON VALIDO     ");
  if (state.session.speech()) console.pauseSeconds(3);
}

HistoryEntry historyEntry(const ProgramState& state, const PhraseRun& run, float speed,
                          bool enteredTable) {
  return {.date = state.session.todayText,
          .time = timeOfDayText(state.session.console.clockSeconds()),
          .lesson = state.pupil.lessonNumber,
          .length = run.length,
          .seconds = phraseSeconds(run.startTime, run.endTime),
          .speed = static_cast<int>(speed),
          .errors = run.errorCount,
          .enteredTable = enteredTable,
          .valid = isHumanResult(speed),
          .review = false,
          .pupilName = state.pupil.pupilName,
          .wrongKeys = run.wrongKeys,
          .phrase = run.phrase,
          .dsa = state.session.dsa};
}

// The prompt's row and colours, for the prompt and for what is said in its place.
void atPrompt(const ProgramState& state) {
  Console& console = state.session.console;
  console.locate(kResultPromptRow, 2, false);
  if (state.session.speech())
    console.setColour(kBlue, kWhite, kBlue);
  else
    console.setColour(kWhite, kRed, kBlue);
}

// What became of the history's line, when the pupil should know: once a session for a
// history that cannot be kept. A line that fits the 40 columns of the half screen.
void tellHistoryWrite(ProgramState& state, HistoryWrite write) {
  std::string_view told;
  if (write == HistoryWrite::notKept && !state.session.historyNotKeptTold) {
    state.session.historyNotKeptTold = true;
    told = "La storia degli esercizi non si salva.";
  } else if (write == HistoryWrite::trimmedOversize) {
    told = "Storia accorciata: era troppo lunga.";
  }
  if (told.empty()) return;
  atPrompt(state);  // in the prompt's colours, on the row above it
  state.session.console.locate(kHistoryNoticeRow, 2, false);
  state.session.console.print(told);
}

// The history's line first, then the archive: a program stopped between the two leaves
// the result in the history, and the next start puts it in the table (user_archive.h).
void saveResult(ProgramState& state, const HistoryEntry& entry) {
  Console& console = state.session.console;
  HistoryWrite write = HistoryWrite::kept;
  console.runFileWork(
      [&] {
        write = appendToHistory(state.session.console.storage(), state.pupil.archiveFileName, entry);
        writeUserArchive(state.session.console.storage(), state.pupil);
      },
      kSaveNoticeSeconds,
      [&] {
        atPrompt(state);
        console.print("salvataggio...");
      });
  tellHistoryWrite(state, write);
}

void prompt(const ProgramState& state, float speed) {
  Console& console = state.session.console;
  atPrompt(state);
  if (state.pupil.settings.scoreSignals && isHumanResult(speed) && !state.session.dsa) {
    console.playTune("P1 P1");
    playScoreSignals(state.session.console, speed);
  }
  console.print(state.session.speech() ? "    INVIO Continua..      F Fine      "
                               : "    <INVIO>=Continua      F=Fine      ");
  console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
}

void saveAndPrompt(ProgramState& state, float speed, const HistoryEntry& entry) {
  sortScoreTable(state.pupil.scoreTable);
  saveResult(state, entry);
  prompt(state, speed);
}

// DSA mode: in the record's place, the right keys of the last phrases of the mode, this one
// included ("Ultime 10 frasi: il 94% di tasti giusti"); from the second phrase on, since
// the first is the result above.
void showProgress(const ProgramState& state, const ResultRows& rows, std::vector<HistoryEntry> history,
                  const HistoryEntry& entry) {
  history.push_back(entry);
  RecentAccuracy recent = recentAccuracy(history);
  if (recent.phrases < 2) return;
  Console& console = state.session.console;
  console.locate(rows.record, 2, false);
  console.setColour(state.session.speech() ? kBlue : state.pupil.settings.textColour(), kWhite, kBlue);
  console.printLine("Ultime " + formatNumberBare(recent.phrases) + " frasi: il " +
                    formatNumberBare(rightKeysPercent(recent.keys)) + "% di tasti giusti");
  if (state.session.speech()) console.pauseSeconds(3);
}

// The result of the DSA mode: the right keys, the progress, the history's line marked as
// the mode's with its time kept for the teacher.
void saveDsaResult(ProgramState& state, const ResultRows& rows, float speed, const HistoryEntry& entry) {
  // Read before the line goes in: a history that cannot take it still gives the figure.
  std::vector<HistoryEntry> history = newestHistoryEntries(state.session.console.storage(), state.pupil.archiveFileName);
  saveResult(state, entry);
  showProgress(state, rows, std::move(history), entry);
  prompt(state, speed);
}

Next awaitAnswer(const ProgramState& state) {
  Console& console = state.session.console;
  if (console.awaitChoice({kEnter, 'F'}) == kEnter) return Next::phraseExercise;
  clearTopRows(state.session.console);
  clearBottomRows(state.session.console);
  console.setWidth(40);
  console.setColour(kBlack, kWhite, kBlue);
  console.clearScreen();
  return Next::mainMenu;
}

}  // namespace

double phraseSeconds(double startSeconds, double endSeconds) {
  double elapsed = endSeconds - startSeconds;
  return elapsed >= kClockStepSeconds ? elapsed : kClockStepSeconds;
}

float phraseSpeed(int length, double startSeconds, double endSeconds) {
  double elapsed = phraseSeconds(startSeconds, endSeconds);
  // Keys times 60 over seconds: a whole speed comes out whole, where single-precision
  // minutes would make 30 keys in 18 seconds 99 a minute.
  return static_cast<float>(std::floor(length * 60.0 / elapsed));
}

void sortScoreTable(ScoreTable& table) {
  for (int pass = 0; pass < kScoreRows - 1; ++pass)
    for (int j = 0; j < kScoreRows - 1; ++j)
      if (table[j].speed < table[j + 1].speed) std::swap(table[j], table[j + 1]);
}

// The time is kept in the history, marked as the mode's, for the teacher; the pupil is
// shown no speed, and no record or table is looked for.
Next showDsaResult(ProgramState& state, const PhraseRun& run) {
  float speed = phraseSpeed(run.length, run.startTime, run.endTime);
  ResultRows rows = resultRows(state.pupil.settings);
  showRightKeys(state, rows, run);
  saveDsaResult(state, rows, speed, historyEntry(state, run, speed, false));
  return awaitAnswer(state);
}

Next showExerciseResult(ProgramState& state, const PhraseRun& run) {
  if (state.session.dsa) return showDsaResult(state, run);
  float speed = phraseSpeed(run.length, run.startTime, run.endTime);
  bool valid = isHumanResult(speed);
  if (valid && speed > state.session.dayBestSpeed) state.session.dayBestSpeed = speed;
  ResultRows rows = resultRows(state.pupil.settings);
  showSpeedAndErrors(state, rows, speed, run.errorCount);
  bool entered = false;
  if (valid)
    entered = announceRecord(state, rows, speed, run.errorCount);
  else
    announceNotValid(state, rows);
  saveAndPrompt(state, speed, historyEntry(state, run, speed, entered));
  return awaitAnswer(state);
}

// A review phrase measures the weak keys only: no record is looked for, so the table of
// the ten best and the record of the day keep measuring ordinary phrases.
Next showReviewResult(ProgramState& state, const PhraseRun& run, HistoryEntry& recorded) {
  float speed = phraseSpeed(run.length, run.startTime, run.endTime);
  ResultRows rows = resultRows(state.pupil.settings);
  recorded = historyEntry(state, run, speed, false);
  recorded.review = true;
  if (state.session.dsa) {
    showRightKeys(state, rows, run);
    saveDsaResult(state, rows, speed, recorded);
  } else {
    showSpeedAndErrors(state, rows, speed, run.errorCount);
    if (!isHumanResult(speed)) announceNotValid(state, rows);
    saveAndPrompt(state, speed, recorded);
  }
  return awaitAnswer(state);
}

}  // namespace quarvento
