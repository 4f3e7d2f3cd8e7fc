#include "userdata/best_scores.h"

#include "console/colours.h"

namespace quarvento {

using namespace colour;

namespace {

// Every value in its print zone: row number, date, lesson, speed, errors.
void printScoreRow(Console& console, int rowNumber, const ScoreEntry& entry) {
  console.print(formatNumber(rowNumber));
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

}  // namespace

void showBestScores(ProgramState& state) {
  Console& console = state.console;
  console.setScreenMode(0, 2);
  console.setWidth(80);
  console.setColour(kBlack, kWhite, kBlue);
  console.clearScreen();
  console.print("MIGLIORI PUNTEGGI DI ");
  console.print(state.pupilName);
  // An empty row after the name, however many rows it takes: a name that fills its last
  // row has moved the cursor on by itself.
  int lastNameRow = console.cursorColumn() == 1 ? console.cursorRow() - 1 : console.cursorRow();
  console.locate(lastNameRow + 2, 1);
  printHeading(console);
  for (int row = 1; row <= kScoreRows; ++row)
    printScoreRow(console, row, state.scoreTable[row - 1]);
  console.printLine();
  console.printLine("PREMI UN TASTO PER CONTINUARE");

  console.awaitKey();
  console.clearScreen();
  console.setWidth(40);
  console.setScreenMode(0, 0);
}

}  // namespace quarvento
