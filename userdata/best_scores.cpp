#include "userdata/best_scores.h"

#include <array>
#include <string>
#include <vector>

#include "console/colours.h"
#include "pupil/accuracy.h"
#include "userdata/pupil_history.h"

namespace quarvento {

using namespace colour;

namespace {

bool filled(const ScoreEntry& entry) { return entry.speed > 0; }

// Every value in its print zone: row number, date, lesson, speed, errors. A place not yet
// taken shows its number only: noughts there read as a result of nought.
void printScoreRow(Console& console, int rowNumber, const ScoreEntry& entry) {
  console.print(formatNumber(rowNumber));
  if (!filled(entry)) {
    console.printLine();
    return;
  }
  console.nextZone();
  console.print(entry.date);
  console.nextZone();
  console.print(formatNumber(entry.lesson));
  console.nextZone();
  console.print(formatNumber(entry.speed));
  console.nextZone();
  console.printLine(formatNumber(entry.errors));
}

void printHeading(Console& console) {
  console.nextZone();
  console.print("DATA");
  console.nextZone();
  console.print("LEZIONE");
  console.nextZone();
  console.print("VELOCITA'");
  console.nextZone();
  console.printLine("ERRORI");
}

// "23/12/2026" as "23 dicembre 2026": read as it is, the slashes are said aloud.
std::string dateInWords(const std::string& date) {
  static constexpr std::array<const char*, 12> kMonths = {
      "gennaio", "febbraio", "marzo", "aprile", "maggio", "giugno",
      "luglio", "agosto", "settembre", "ottobre", "novembre", "dicembre"};
  if (date.size() != 10 || date[2] != '/' || date[5] != '/') return date;
  int month = (date[3] - '0') * 10 + (date[4] - '0');
  if (month < 1 || month > 12) return date;
  std::string day = date[0] == '0' ? date.substr(1, 1) : date.substr(0, 2);
  return day + " " + kMonths[static_cast<std::size_t>(month - 1)] + " " + date.substr(6);
}

// One result as a sentence: "1: 212 battute al minuto, 3 errori, lezione 5, il 23 dicembre
// 2026".
std::string scoreSentence(int rowNumber, const ScoreEntry& entry) {
  std::string errors = entry.errors == 1 ? "1 errore" : formatNumberBare(entry.errors) + " errori";
  return formatNumberBare(rowNumber) + ": " + formatNumberBare(entry.speed) + " battute al minuto, " +
         errors + ", lezione " + formatNumberBare(entry.lesson) + ", il " + dateInWords(entry.date);
}

// "19 su 20", "il 95%": the DSA mode's figures of one result.
std::string rightKeysText(const HistoryEntry& entry) {
  KeysTyped keys = keysTyped(entry);
  return formatNumberBare(static_cast<double>(keys.right)) + " su " + formatNumberBare(static_cast<double>(keys.all));
}

std::string percentText(const HistoryEntry& entry) {
  return formatNumberBare(static_cast<double>(rightKeysPercent(keysTyped(entry)))) + "%";
}

// The DSA mode's table: the same zones, the right keys where the speed would be.
void printAccuracyHeading(Console& console) {
  console.nextZone();
  console.print("DATA");
  console.nextZone();
  console.print("LEZIONE");
  console.nextZone();
  console.print("TASTI GIUSTI");
  console.nextZone();
  console.printLine("PRECISIONE");
}

void printAccuracyRow(Console& console, int rowNumber, const HistoryEntry* entry) {
  console.print(formatNumber(rowNumber));
  if (entry == nullptr) {
    console.printLine();
    return;
  }
  console.nextZone();
  console.print(entry->date);
  console.nextZone();
  console.print(formatNumber(entry->lesson));
  console.nextZone();
  console.print(rightKeysText(*entry));
  console.nextZone();
  console.printLine(percentText(*entry));
}

// "1: 19 tasti giusti su 20, il 95%, lezione 5, il 23 dicembre 2026".
std::string accuracySentence(int rowNumber, const HistoryEntry& entry) {
  KeysTyped keys = keysTyped(entry);
  return formatNumberBare(rowNumber) + ": " + formatNumberBare(static_cast<double>(keys.right)) +
         " tasti giusti su " + formatNumberBare(static_cast<double>(keys.all)) + ", il " + percentText(entry) +
         ", lezione " + formatNumberBare(entry.lesson) + ", il " + dateInWords(entry.date);
}

std::vector<std::string> scoreSentences(const ScoreTable& table) {
  std::vector<std::string> sentences;
  for (int row = 1; row <= kScoreRows; ++row)
    if (filled(table[row - 1])) sentences.push_back(scoreSentence(row, table[row - 1]));
  return sentences;
}

std::vector<std::string> accuracySentences(const std::vector<HistoryEntry>& best) {
  std::vector<std::string> sentences;
  for (std::size_t row = 0; row < best.size(); ++row)
    sentences.push_back(accuracySentence(static_cast<int>(row) + 1, best[row]));
  return sentences;
}

// The speech variant reads the filled rows only, each a sentence, one at a time: a table of
// bare numbers with its empty rows is a long string of noughts for the synthesiser, and ten
// sentences at once a long wait. A key brings the next one, Z leaves.
void showSentences(Console& console, int firstRow, std::vector<std::string> sentences) {
  if (sentences.empty()) sentences.push_back("Nessun risultato per ora.");
  const int keyRow = firstRow + static_cast<int>(sentences.size()) + 1;
  for (std::size_t shown = 0; shown < sentences.size(); ++shown) {
    console.locate(firstRow + static_cast<int>(shown), 1);
    console.print(sentences[shown]);
    bool last = shown + 1 == sentences.size();
    console.locate(keyRow, 1);
    console.print(last ? "PREMI UN TASTO PER CONTINUARE" : "SPAZIO: il prossimo, Z: fine");
    Key key = console.awaitKey();
    if (key == 'Z' || key == 'z') return;
  }
}

void showTable(Console& console, const ScoreTable& table) {
  printHeading(console);
  for (int row = 1; row <= kScoreRows; ++row) printScoreRow(console, row, table[row - 1]);
}

// A pupil of the DSA mode sees no speed: the best results of the mode by their right keys,
// from the history (pupil/accuracy.h).
void showAccuracyTable(Console& console, const std::vector<HistoryEntry>& best) {
  printAccuracyHeading(console);
  for (std::size_t row = 0; row < static_cast<std::size_t>(kScoreRows); ++row)
    printAccuracyRow(console, static_cast<int>(row) + 1, row < best.size() ? &best[row] : nullptr);
}

}  // namespace

void showBestScores(const ProgramState& state) {
  Console& console = state.session.console;
  console.setScreenMode(0, 2);
  console.setWidth(80);
  console.setColour(kBlack, kWhite, kBlue);
  console.clearScreen();
  console.print("MIGLIORI PUNTEGGI DI ");
  console.print(state.pupil.pupilName);
  // An empty row after the name, however many rows it takes: a name that fills its last
  // row has moved the cursor on by itself.
  int lastNameRow = console.cursorColumn() == 1 ? console.cursorRow() - 1 : console.cursorRow();
  console.locate(lastNameRow + 2, 1);
  std::vector<HistoryEntry> best;
  if (state.session.dsa)
    best = bestByAccuracy(readPupilHistory(console.storage(), state.pupil.archiveFileName), kScoreRows);
  if (state.session.speech()) {
    showSentences(console, lastNameRow + 2,
                  state.session.dsa ? accuracySentences(best) : scoreSentences(state.pupil.scoreTable));
  } else {
    if (state.session.dsa)
      showAccuracyTable(console, best);
    else
      showTable(console, state.pupil.scoreTable);
    console.printLine();
    console.printLine("PREMI UN TASTO PER CONTINUARE");
    console.awaitKey();
  }
  console.clearScreen();
  console.setWidth(40);
  console.setScreenMode(0, 0);
}

}  // namespace quarvento
