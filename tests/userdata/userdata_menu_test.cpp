// The best scores, the reconfiguration and the phrase editor as the main menu starts them,
// in a whole program on the headless console.
#include <gtest/gtest.h>

#include <string>

#include "data/built_in_lessons.h"
#include "navigation/navigation.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;
using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

const std::string kNewPupil = "Franca\rs";  // a new archive, lesson 1

// Runs the program until it waits for a key the script does not hold.
void runUntilTheScriptEnds(HeadlessProgram& program) {
  EXPECT_THROW(runProgram(program.state), ScriptEnded);
}

std::string shownLine(const HeadlessProgram& program, int row) {
  std::string text = program.device.shown().rowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(MenuScreens, TShowsTheTableAndAnyKeyBringsTheMenuBackOnAClearedScreen) {
  for (Variant variant : {Variant::standard, Variant::speech}) {
    TemporaryDirectory directory;
    {
      HeadlessProgram atTable(variant);
      atTable.device.type(kNewPupil + "t");
      runUntilTheScriptEnds(atTable);
      EXPECT_EQ(atTable.device.shown().width, 80);
      EXPECT_EQ(shownLine(atTable, 1), "MIGLIORI PUNTEGGI DI Franca");
      if (variant == Variant::standard) {
        EXPECT_EQ(shownLine(atTable, 13), " 10") << "a place not yet taken shows no noughts";
      } else {
        // Read aloud, only filled rows are said; a new pupil has none.
        EXPECT_EQ(shownLine(atTable, 3), "Nessun risultato per ora.");
        EXPECT_EQ(shownLine(atTable, 13), "");
      }
    }  // that program ends, giving its archive back

    HeadlessProgram back(variant);  // the archive made above
    back.device.type("Franca\rT");
    back.device.press(scanKey(scan::kF1));
    runUntilTheScriptEnds(back);
    EXPECT_EQ(back.console.width(), 40);
    EXPECT_EQ(back.line(2), "           MENU' PRINCIPALE");
    for (int row : {19, 25}) EXPECT_EQ(back.line(row), "") << row;
    // Read aloud, a return gives the short menu.
    EXPECT_EQ(back.line(20), variant == Variant::speech ? " F Frasi, P Preliminare,"
                                                         : " P-es.Preliminare   T-Tabella record");
    EXPECT_EQ(back.line(24), variant == Variant::speech ? "" : "             D-Ripasso mirato");
    EXPECT_EQ(back.cell(25, 40).background, 7) << "cleared in the menu's white";
  }
}

TEST(MenuScreens, RChangesTheSettingsAndTheMenuComesBackInTheChosenColour) {
  TemporaryDirectory directory;
  HeadlessProgram program;
  // Monochrome, half screen, the rest as it was.
  program.device.type(kNewPupil + "R\r \r \r\r\r\r\r\r");
  runUntilTheScriptEnds(program);

  EXPECT_EQ(program.line(3), "lezione numero: 1");
  EXPECT_EQ(program.cell(3, 1).foreground, 0);
  EXPECT_EQ(program.line(24), "             D-Ripasso mirato");
  EXPECT_EQ(program.line(25), "");
  std::string archive = readFileBytes("Franca.rec");
  EXPECT_EQ(archive.substr(archive.size() - 21), "2\r\n0\r\n1\r\n0\r\n1\r\n0\r\n0\r\n");
}

TEST(MenuScreens, MWritesABuiltInLessonIntoTheDirectoryWithTheAddedPhrase) {
  TemporaryDirectory directory;
  HeadlessProgram program;
  program.device.type(kNewPupil + "m3\ranuova frase\r*\rz");
  runUntilTheScriptEnds(program);

  EXPECT_EQ(program.line(3), "lezione numero: 3");
  EXPECT_EQ(program.line(4), "si introduce il tasto: h");
  std::string builtIn(*builtInLessonFile("LIV03.FRA"));
  EXPECT_EQ(readFileBytes("LIV03.FRA"), builtIn + "\"nuova frase\"\r\n");
  std::string archive = readFileBytes("Franca.rec");
  EXPECT_NE(archive.find("\r\n0\r\n1\r\n0\r\n"), std::string::npos)
      << "the archive keeps lesson 1 until its next writing";
}

TEST(MenuScreens, ThePhraseExerciseAfterTheEditorShowsTheCorrectedPhraseWhole) {
  for (Variant variant : {Variant::standard, Variant::speech}) {
    TemporaryDirectory directory;
    writeFileBytes("LIV07.FRA", "\"vecchia\"\r\n");
    HeadlessProgram program(variant);
    program.device.type("Franca\rsm7\rcc");
    program.device.type("pere, \"mele\" e noci\rzf");
    runUntilTheScriptEnds(program);

    EXPECT_EQ(program.state.session.currentPhrase, "pere, \"mele\" e noci");
    EXPECT_NE(program.screen().toText().find("pere, \"mele\" e noci"), std::string::npos)
        << program.screen().toText();
  }
}

}  // namespace
}  // namespace quarvento
