/*
 * Runs the dialog that changes the pupil's lesson, and the index of lessons it can open, by
 * feeding typed keys to a headless program. A valid answer sets the lesson, writes the archive and
 * loads the phrases before control returns to the main menu; a refused one leaves all three alone
 * and asks again. Where a dialog is still waiting when the typed keys run out, ScriptEnded is
 * thrown and the screen is examined as it stood at that moment. The speech variant is checked for
 * its own wording, announcements and paging.
 */
#include "navigation/lesson_change.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/colours.h"
#include "navigation/main_menu.h"
#include "navigation/startup.h"
#include "userdata/user_archive.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;
using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

using namespace colour;

// A pupil in lesson 3 with an archive on disk and the phrase files of the lessons asked.
struct DialogProgram : HeadlessProgram {
  explicit DialogProgram(Variant variant = Variant::standard) : HeadlessProgram(variant) {
    // The pupil's values are set after the preparation, so the tests start from them whatever it
    // puts in the state. The directory is a member and therefore exists before this body writes
    // the phrase files by their relative names.
    prepareProgram(state);
    state.pupil.settings = Settings{.colourMonitor = true, .fullScreen = true, .beepMode = BeepMode::wrongKeysOnly, .keyBlink = true};
    state.pupil.lessonNumber = 3;
    state.pupil.archiveFileName = "Franca.rec";
    // Cleared here so that a 1 found later must have been set by the dialog.
    state.session.announceLesson = 0;
    writeFileBytes("LIV05.FRA", "\"cinque\"\r\n");
    writeFileBytes("LIV12.FRA", "\"dodici\"\r\n\"ancora\"\r\n");
    console.setColour(kBlue, kWhite, 1);
    console.clearScreen();
  }
  Next answer(std::string_view typed) {
    // The typed keys must bring the dialog to an end; if they run out first, ScriptEnded leaves
    // this function instead of a result.
    device.type(typed);
    return changeLesson(state);
  }
  std::string archiveLine(int line) const {
    std::string bytes = readFileBytes(directory.path() / "Franca.rec");
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) start = bytes.find("\r\n", start) + 2;
    return bytes.substr(start, bytes.find("\r\n", start) - start);
  }
  TemporaryDirectory directory;
};

TEST(ChangeLesson, AsksInTheBoxWithTheIndexHint) {
  DialogProgram program;
  program.device.type("1");
  // No Enter follows the 1, so the dialog is caught in the middle of the answer with the digit
  // still in the box.
  EXPECT_THROW(changeLesson(program.state), ScriptEnded);
  EXPECT_EQ(program.text(2, 3, 37), "╔═══════════════════════════════════╗");
  EXPECT_EQ(program.line(3), "  ║   Nuova lezione (max.28)? 1       ║");
  EXPECT_EQ(program.line(4), "  ║   I : indice delle lezioni        ║");
  EXPECT_EQ(program.text(5, 3, 37), "╚═══════════════════════════════════╝");
}

TEST(ChangeLesson, ANewLessonIsSavedAtOnceAndItsPhrasesRead) {
  DialogProgram program;
  // A stale phrase is planted so that the comparison below proves that the list was replaced and
  // not added to.
  program.state.session.lessonPhrases.phrases = {"vecchia"};
  EXPECT_EQ(program.answer("12\r"), Next::mainMenu);
  EXPECT_EQ(program.state.pupil.lessonNumber, 12);
  EXPECT_EQ(program.archiveLine(13), "12");
  EXPECT_EQ(program.archiveLine(11), "2") << "the settings are kept";
  EXPECT_EQ(program.state.session.phraseFileName, "LIV12.FRA");
  EXPECT_EQ(program.state.session.lessonPhrases.phrases, (std::vector<std::string>{"dodici", "ancora"}));
  for (int row = 1; row <= 6; ++row) {
    EXPECT_EQ(program.line(row), "") << "rows 1-6 are blanked for the menu";
    // Column 40 is the last of the blanked rows, so its colour shows that the blanking reaches the
    // edge.
    EXPECT_EQ(program.cell(row, 40).foreground, kBlue);
  }
}

TEST(ChangeLesson, IsKeyCOfTheMenuInEitherCase) {
  for (std::string_view typed : {"C12\r", "c12\r"}) {
    DialogProgram program;
    // The first key is taken by the menu and the rest by the dialog it opens.
    program.device.type(typed);
    EXPECT_EQ(showMainMenu(program.state), Next::mainMenu);
    EXPECT_EQ(program.state.pupil.lessonNumber, 12);
    EXPECT_EQ(program.archiveLine(13), "12");
  }
}

TEST(ChangeLesson, AnswersWithBlanksOrAFractionAreTaken) {
  DialogProgram program;
  // 4.6 becomes lesson 5, the nearest whole number; cutting off the fraction would give 4, and the
  // blanks on both sides do no harm.
  EXPECT_EQ(program.answer("  4.6  \r"), Next::mainMenu);
  EXPECT_EQ(program.state.pupil.lessonNumber, 5);
  EXPECT_EQ(program.archiveLine(13), "5");
  EXPECT_EQ(program.state.session.lessonPhrases.phrases, std::vector<std::string>{"cinque"});
}

TEST(ChangeLesson, TheCurrentLessonIsSavedAndReadAgain) {
  DialogProgram program;
  program.state.pupil.lessonNumber = 5;
  program.state.session.lessonPhrases.phrases = {"vecchia"};
  // With no archive on disk beforehand, the line read below can only come from a save made by this
  // answer, although the lesson number does not change.
  ASSERT_FALSE(std::filesystem::exists("Franca.rec"));
  EXPECT_EQ(program.answer("5\r"), Next::mainMenu);
  EXPECT_EQ(program.archiveLine(13), "5");
  EXPECT_EQ(program.state.session.lessonPhrases.phrases, std::vector<std::string>{"cinque"});
}

TEST(ChangeLesson, RefusedAnswersAskAgainInAFreshBoxThenTheIndexKeepsTheLesson) {
  DialogProgram program;
  program.state.session.lessonPhrases.phrases = {"di prima"};
  // Five answers are refused in turn: 0, 29, -1, an empty one and x. The keys end at the sixth
  // question, whose box must be empty again.
  program.device.type("0\r29\r-1\r\rx\r");
  EXPECT_THROW(changeLesson(program.state), ScriptEnded);
  EXPECT_EQ(program.line(3), "  ║   Nuova lezione (max.28)?         ║") << "the old answer is gone";
  // Each refusal is told under the box with the lessons there are.
  for (auto [typed, told] : {std::pair{"40\r", " Lezione 40: non c'è, scegli da 1 a 28"},
                             std::pair{"x\r", " Lezione x: non c'è, scegli da 1 a 28"},
                             std::pair{"12345678\r", " Lezione 123: non c'è, scegli da 1 a 28"},
                             std::pair{"\r", " Scrivi un numero da 1 a 28"}}) {
    // A fresh program for each answer keeps one refusal's message from standing in for another's.
    // Of the eight digits 12345678 the message quotes the first three.
    DialogProgram refused;
    refused.device.type(typed);
    EXPECT_THROW(changeLesson(refused.state), ScriptEnded);
    EXPECT_EQ(refused.line(6), told) << typed;
    EXPECT_EQ(refused.cell(6, 2).foreground, kRed) << typed;
    EXPECT_EQ(refused.line(3), "  ║   Nuova lezione (max.28)?         ║") << typed;
  }

  DialogProgram again;
  again.state.session.lessonPhrases.phrases = {"di prima"};
  // After the same five refusals, i and Enter open the index and the blank leaves it for the menu,
  // with lesson, phrases and disk as they were.
  EXPECT_EQ(again.answer("0\r29\r-1\r\rx\ri\r "), Next::mainMenu);
  EXPECT_EQ(again.state.pupil.lessonNumber, 3);
  EXPECT_EQ(again.state.session.lessonPhrases.phrases, std::vector<std::string>{"di prima"});
  EXPECT_FALSE(std::filesystem::exists("Franca.rec")) << "nothing is saved";
}

// Saving a lesson whose file fails would shut the pupil out at every later start.
TEST(ChangeLesson, ALessonWhoseFileCannotBeReadIsRefusedWithTheFileAndTheReason) {
  DialogProgram program;
  program.state.session.lessonPhrases.phrases = {"di prima"};
  // The number 7 is within range, so the refusal must come from the file, which exists but holds
  // no phrase. The lesson is left at 3 because the phrases are tried before anything is kept.
  writeFileBytes("LIV07.FRA", "");
  program.device.type("7\r");
  EXPECT_THROW(changeLesson(program.state), ScriptEnded);
  EXPECT_EQ(program.line(6), " LIV07.FRA: nessuna frase nel file");
  EXPECT_EQ(program.cell(6, 2).foreground, kRed);
  EXPECT_EQ(program.line(3), "  ║   Nuova lezione (max.28)?         ║") << "asked again";
  EXPECT_EQ(program.state.pupil.lessonNumber, 3);
  EXPECT_EQ(program.state.session.lessonPhrases.phrases, std::vector<std::string>{"di prima"});
  EXPECT_FALSE(std::filesystem::exists("Franca.rec")) << "nothing is saved";
  // The faulty file is left as it was found, not filled or replaced.
  EXPECT_EQ(readFileBytes("LIV07.FRA"), "");

  DialogProgram later;
  // Each program has a directory of its own, so the empty file has to be written again.
  writeFileBytes("LIV07.FRA", "");
  EXPECT_EQ(later.answer("7\r5\r"), Next::mainMenu);
  EXPECT_EQ(later.state.pupil.lessonNumber, 5);
  EXPECT_EQ(later.archiveLine(13), "5");
  EXPECT_EQ(later.line(6), "") << "the message goes with the dialog";
}

// The cursor shows where the answer goes, as at the name prompt, though the menu's
// picture left it hidden.
TEST(ChangeLesson, TheCursorShowsWhileTheLessonIsTyped) {
  DialogProgram program;
  // The third argument hides the cursor, so the dialog itself has to turn it on again.
  program.console.locate(1, 1, false);
  program.device.type("1");
  EXPECT_THROW(changeLesson(program.state), ScriptEnded);
  EXPECT_TRUE(program.device.shown().cursorVisible);
  EXPECT_EQ(program.device.shown().cursorRow, 3);
  // The question fills columns 7 to 29, a blank follows and the typed 1 stands in column 31, which
  // leaves the cursor in column 32.
  EXPECT_EQ(program.device.shown().cursorColumn, 32);
}

TEST(SpeechChangeLesson, AsksInPlainWordsAndAnnouncesTheLessonAfterEveryAnswer) {
  DialogProgram program(Variant::speech);
  program.device.type("x\r");
  EXPECT_THROW(changeLesson(program.state), ScriptEnded);
  EXPECT_EQ(program.state.session.announceLesson, 1) << "set by the refused answer";
  EXPECT_EQ(program.line(3), "  ║   Nuova lezione?                  ║");
  EXPECT_EQ(program.line(4), "  ║   I : indice delle lezioni        ║");
  // The question and the index hint differ in colour, blue against red, over the columns where
  // their text begins.
  for (int column = 7; column <= 21; ++column) {
    EXPECT_EQ(program.cell(3, column).foreground, kBlue) << column;
    EXPECT_EQ(program.cell(4, column).foreground, kRed) << column;
  }

  for (std::string_view typed : {"i\r    ", "12\r"}) {  // the index in four pages
    DialogProgram answered(Variant::speech);
    EXPECT_EQ(answered.answer(typed), Next::mainMenu);
    EXPECT_EQ(answered.state.session.announceLesson, 1) << typed;
  }
}

TEST(LessonIndex, ListsTheLessonsInTwoColumns) {
  {
    DialogProgram program(Variant::standard);
    // Fourteen lessons stand in each column: lesson n is in row n + 2 and lesson n + 14 beside it,
    // so lesson 8 shares row 10 with lesson 22.
    EXPECT_THROW(showLessonIndex(program.state), ScriptEnded);
    EXPECT_EQ(program.line(1), "          INDICE LEZIONI");
    EXPECT_EQ(program.line(2), "");
    EXPECT_EQ(program.line(3), " 1-asdfl <spazio>   15-q");
    EXPECT_EQ(program.line(4), " 2-g                16-v");
    EXPECT_EQ(program.line(11), " 9-t                23-virgola");
    EXPECT_EQ(program.line(12), "10-u                24-punto");
    EXPECT_EQ(program.line(14), "12-c                26-maiusc.destra");
    EXPECT_EQ(program.line(15), "13-m                27-maiusc.sin.");
    EXPECT_EQ(program.line(16), "14-z                28-<invio>");
    EXPECT_EQ(program.line(10), " 8-r                22-ì");
    EXPECT_EQ(program.line(17), "");
    EXPECT_EQ(program.text(24, 1, 33), "  PREMI UN TASTO PER CONTINUARE  ");
    for (int column = 1; column <= 40; ++column) {
      const Cell& cell = program.cell(3, column);
      EXPECT_EQ(cell.foreground, kRed);
      EXPECT_EQ(cell.background, kWhite);
    }
    // The red strip reaches one blank beyond the words on either side; column 33 is already back
    // on white.
    for (int column = 2; column <= 32; ++column) {
      EXPECT_EQ(program.cell(24, column).foreground, kWhite);
      EXPECT_EQ(program.cell(24, column).background, kRed);
    }
    EXPECT_EQ(program.cell(24, 33).background, kWhite);
  }
}

// Read across two columns the index would go 1, 15, 2, 16: the speech variant lists the
// lessons one a row, in pages of seven, each page read in order.
TEST(SpeechLessonIndex, ListsTheLessonsInOrderAPageAtATime) {
  std::vector<std::vector<std::string>> pages;
  for (int page = 0; page < 4; ++page) {
    // Each page is reached from a new program by typing as many blanks as there are pages before
    // it; the keys then run out while the wanted page is on the screen.
    DialogProgram paged(Variant::speech);
    paged.device.type(std::string(static_cast<std::size_t>(page), ' '));
    EXPECT_THROW(showLessonIndex(paged.state), ScriptEnded);
    std::vector<std::string> shown;
    for (int row = 1; row <= 12; ++row) shown.push_back(paged.line(row));
    pages.push_back(shown);
  }
  EXPECT_EQ(pages[0], (std::vector<std::string>{
                          "INDICE LEZIONI", "", "lezione 1: a s d f l spazio", "lezione 2: g",
                          "lezione 3: h", "lezione 4: i", "lezione 5: o", "lezione 6: e",
                          "lezione 7: p", "", "SPAZIO: avanti, Z: torna al menu'", ""}));
  // Entry 0 is the title and entry 1 an empty row, so entry k of this page is lesson 15 + (k - 2):
  // entry 3 gives 16 and entry 8 gives 21.
  EXPECT_EQ(pages[2][3], "lezione 16: v");
  EXPECT_EQ(pages[2][8], "lezione 21: e accentata");
  EXPECT_EQ(pages[3], (std::vector<std::string>{
                          "INDICE LEZIONI", "", "lezione 22: i accentata", "lezione 23: virgola",
                          "lezione 24: punto", "lezione 25: apostrofo", "lezione 26: maiusc.destro",
                          "lezione 27: maiusc.sinistro", "lezione 28: invio (immiss)", "",
                          "PREMI UN TASTO PER CONTINUARE", ""}));

  // Z leaves at once, any key after the last page too; the menu comes on a cleared screen.
  for (std::string_view keys : {"z", "    "}) {
    DialogProgram leaving(Variant::speech);
    leaving.device.type(keys);
    EXPECT_EQ(showLessonIndex(leaving.state), Next::mainMenu) << keys;
    EXPECT_EQ(leaving.screen().toText(), std::string(25, '\n')) << keys;
    // An empty script shows that all four blanks were needed, one for each page, and that Z was
    // read and not left for the menu.
    EXPECT_TRUE(leaving.device.scriptEmpty()) << keys;
  }
}

TEST(LessonIndex, AnyKeyClearsTheScreenForTheMenu) {
  DialogProgram program;
  // A function key has no character, so it shows that the wait accepts more than printable keys.
  program.device.press(scanKey(scan::kF1));
  EXPECT_EQ(showLessonIndex(program.state), Next::mainMenu);
  EXPECT_EQ(program.screen().toText(), std::string(25, '\n'));
  EXPECT_EQ(program.cell(10, 10).foreground, kBlue);
  EXPECT_EQ(program.cell(10, 10).background, kWhite);
}

}  // namespace
}  // namespace quarvento
