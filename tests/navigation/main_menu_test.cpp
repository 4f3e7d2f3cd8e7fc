/*
 * Runs the main menu on a headless program and checks what it leaves behind: the text and colours
 * of the screen cells, the seconds passed on the console's clock and the Next it returns. Each
 * test sets the state, queues its keys on the device and then calls the menu. When the queued keys
 * run out, the wait for another one throws ScriptEnded, which is how a test stops the menu with
 * its drawing still on the screen. The tests go through the standard menu, the exit box, the start
 * of the phrase exercise and the speech variant, whose drawing also depends on announceLesson.
 */
#include "navigation/main_menu.h"

#include <gtest/gtest.h>

#include "console/colours.h"
#include "navigation/startup.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;

using namespace colour;

// A pupil's program at the moment start-up hands over to the menu: rows 1-6 blank in the
// text colour (blue on white).
struct MenuProgram : HeadlessProgram {
  // The pupil's fields are set after prepareProgram, so nothing it puts there can replace them.
  // announceLesson is left at 0, the state of a return to the menu; a test that wants the
  // announcement sets it to 1 itself. The colour is set before the screen is cleared because the
  // blanked cells take the colour in force.
  MenuProgram(Variant variant, int lesson) : HeadlessProgram(variant) {
    prepareProgram(state);
    state.pupil.settings.colourMonitor = true;
    state.pupil.lessonNumber = static_cast<std::int16_t>(lesson);
    state.session.announceLesson = 0;
    console.setColour(kBlue, kWhite, 1);
    console.clearScreen();
  }
  // Draws the menu and stops where it waits for a key.
  void drawMenu() { EXPECT_THROW(showMainMenu(state), ScriptEnded); }
  // For keys that make the menu return. If they do not, ScriptEnded leaves this function and fails
  // the test.
  Next menuAfter(std::string_view keys) {
    device.type(keys);
    return showMainMenu(state);
  }
};

// Rows and columns count from 1 and `last` is included. Each wrong cell is reported by its place,
// and the check goes on to the next.
void expectColours(const HeadlessProgram& program, int row, int first, int last, int foreground,
                   int background) {
  for (int column = first; column <= last; ++column) {
    const Cell& cell = program.cell(row, column);
    EXPECT_EQ(cell.foreground, foreground) << "row " << row << " column " << column;
    EXPECT_EQ(cell.background, background) << "row " << row << " column " << column;
  }
}

// The three texts are compared with whole rows. An empty `known` means that row 5 must be blank,
// as in lessons 1, 26 and 28.
struct LessonLines {
  int lesson;
  const char* number;
  const char* keys;   // row 4
  const char* known;  // row 5
};

// UTF-8 here: ò à ù è ì are the code-page-437 letters on the screen.
constexpr LessonLines kStandardLessons[] = {
    {1, "lezione numero: 1", "si introducono i tasti:asdfl <spazio>", ""},
    {2, "lezione numero: 2", "si introduce il tasto: g", "tasti noti:asdfl"},
    {5, "lezione numero: 5", "si introduce il tasto: o", "tasti noti:asdflghi"},
    {12, "lezione numero: 12", "si introduce il tasto: c", "tasti noti:asdflghioeprtun"},
    {25, "lezione numero: 25", "si introduce il tasto: '", "tasti noti:asdflghioeprtuncmzqvbòàùèì,."},
    {26, "lezione numero: 26", "si introduce il tasto: maiusc.destro", ""},
    {28, "lezione numero: 28", "si introduce il tasto: invio (immiss)", ""},
};

TEST(MainMenu, ShowsBannerLessonAndKeysInTheirColours) {
  for (const LessonLines& lesson : kStandardLessons) {
    SCOPED_TRACE(lesson.lesson);
    MenuProgram program(Variant::standard, lesson.lesson);
    program.drawMenu();
    EXPECT_EQ(program.text(1, 12, 16), "   Quarvento    ");
    expectColours(program, 1, 12, 27, kWhite, kRed);
    EXPECT_EQ(program.line(2), "           MENU' PRINCIPALE");
    expectColours(program, 2, 12, 27, kRed, kWhite);
    EXPECT_EQ(program.line(3), lesson.number);
    expectColours(program, 3, 1, 15, kBlue, kWhite);
    // Red begins at the blank before the number, in column 16, so lesson 5 takes columns 16 to 17
    // and lesson 12 takes 16 to 18.
    expectColours(program, 3, 16, 16 + (lesson.lesson >= 10 ? 2 : 1), kRed, kWhite);
    EXPECT_EQ(program.line(4), lesson.keys);
    EXPECT_EQ(program.line(5), lesson.known);
    EXPECT_EQ(program.line(6), "");
    // Both lead-ins are 23 characters long; the keys follow in red.
    expectColours(program, 4, 1, 23, kBlue, kWhite);
    expectColours(program, 4, 24, 24, kRed, kWhite);
    // Skips lessons whose text is empty. "tasti noti:" is 11 characters long, so the first known
    // key stands in column 12.
    if (*lesson.known) {
      expectColours(program, 5, 1, 11, kBlue, kWhite);
      expectColours(program, 5, 12, 12, kRed, kWhite);
    }
  }
}

TEST(MainMenu, ShowsTheFourRowsOfChoicesWithTheirKeyLetters) {
  MenuProgram program(Variant::standard, 5);
  program.drawMenu();
  EXPECT_EQ(program.line(20), " P-es.Preliminare   T-Tabella record");
  EXPECT_EQ(program.line(21), " F-es.sulle Frasi   M-Modifica frasi");
  EXPECT_EQ(program.line(22), " C-Cambio lezione   R-Riconfiguraz.");
  // line() drops the blanks at the end of a row, while text() keeps them. This shows that the row
  // is drawn through column 36.
  EXPECT_EQ(program.text(22, 1, 36), " C-Cambio lezione   R-Riconfiguraz. ");
  EXPECT_EQ(program.line(23), "             E-Esci al DOS");
  // The key letters stand in columns 2 and 21, white on red, and the words around them have the
  // colours the other way round.
  for (int row : {20, 21, 22}) {
    expectColours(program, row, 1, 1, kRed, kWhite);
    expectColours(program, row, 2, 2, kWhite, kRed);
    expectColours(program, row, 3, 20, kRed, kWhite);
    expectColours(program, row, 21, 21, kWhite, kRed);
    expectColours(program, row, 22, 36, kRed, kWhite);
  }
  // The way out has a row to itself, with its key letter after 13 blanks, in column 14.
  expectColours(program, 23, 1, 13, kRed, kWhite);
  expectColours(program, 23, 14, 14, kWhite, kRed);
  expectColours(program, 23, 15, 26, kRed, kWhite);
}

// The class's goal on the last row, as the teacher set it in obiettivo.txt, for this pupil.
TEST(MainMenu, ShowsTheClassGoalAndWhetherThePupilReachedIt) {
  // Has to outlive all the programs below, which find the goal and the history in it. The first
  // program is drawn before any goal file exists.
  testing::TemporaryDirectory folder;
  {
    MenuProgram program(Variant::standard, 5);
    program.drawMenu();
    EXPECT_EQ(program.line(25), "");  // no goal set
  }
  testing::writeFileBytes("obiettivo.txt", "lezione: 8\nvelocit\xE0: 120\nentro: 22/12/2026\n");  // Latin-1
  // `best` becomes the first entry of the pupil's score table. Speed 130 in lesson 7 falls short
  // of lesson 8, and 125 in lesson 8 reaches it. A speed of 110 stays under 120 even in lesson 9,
  // and by 08/01 the day set has passed. The entry of 3000 does not count as reaching the goal,
  // though its lesson is high enough.
  struct Case {
    std::string today;
    ScoreEntry best;
    std::string shown;
  } cases[] = {
      {"10/12/2026", {.speed = 130, .date = "09/12/2026", .errors = 1, .lesson = 7}, "Obiettivo: lezione 8 a 120 entro 22/12"},
      {"10/12/2026", {.speed = 125, .date = "09/12/2026", .errors = 1, .lesson = 8}, "Obiettivo raggiunto: lezione 8 a 120!"},
      {"08/01/2027", {.speed = 110, .date = "09/12/2026", .errors = 1, .lesson = 9}, "Obiettivo scaduto: lezione 8 a 120"},
      {"10/12/2026", {.speed = 3000, .date = "09/12/2026", .errors = 0, .lesson = 9}, "Obiettivo: lezione 8 a 120 entro 22/12"},
  };
  for (const Case& c : cases) {
    MenuProgram program(Variant::standard, 5);
    program.state.session.todayText = c.today;
    program.state.pupil.scoreTable[0] = c.best;
    program.drawMenu();
    EXPECT_EQ(program.line(25), c.shown) << c.best.speed;
    expectColours(program, 25, 1, 10, kBlue, kWhite);
    EXPECT_EQ(program.line(24), "             D-Ripasso mirato");
  }
  // A pupil of the DSA mode is asked the lesson alone, reached by a phrase of the mode in the
  // history (its table takes none) on or before the day.
  struct DsaCase {
    std::string history;
    std::string shown;
  } dsaCases[] = {
      {"", "Obiettivo: lezione 8 entro 22/12"},
      {"Q1;21/12/2026;10:00:00;8;20;40.00;30;2;0;1;0;Marta;;aaaa;dsa\r\n", "Obiettivo raggiunto: lezione 8!"},
      {"Q1;21/12/2026;10:00:00;7;20;40.00;30;2;0;1;0;Marta;;aaaa;dsa\r\n", "Obiettivo: lezione 8 entro 22/12"},
  };
  for (const DsaCase& c : dsaCases) {
    MenuProgram program(Variant::standard, 8);
    program.state.session.todayText = "21/12/2026";
    program.state.session.dsa = true;
    // The history is looked for under the archive's name with another ending, so Marta.rec leads
    // to Marta.sto. Both must be in place before the menu is drawn.
    program.state.pupil.archiveFileName = "Marta.rec";
    testing::writeFileBytes("Marta.sto", c.history);
    program.drawMenu();
    EXPECT_EQ(program.line(25), c.shown) << c.history;
  }
  // The lesson is no number here. The menu then leaves the row blank, just as it does without a
  // goal file.
  testing::writeFileBytes("obiettivo.txt", "lezione: cinque\n");  // the register tells what is wrong
  MenuProgram broken(Variant::standard, 5);
  broken.drawMenu();
  EXPECT_EQ(broken.line(25), "");
}

TEST(MainMenu, DrawsTheLessonKeyboardWithItsMarks) {
  MenuProgram program(Variant::standard, 5);
  program.drawMenu();
  // The last argument counts screen cells, not bytes: one frame character is several bytes in
  // UTF-8. The two corners checked place the picture in rows 7 to 18 and columns 4 to 35.
  EXPECT_EQ(program.text(7, 4, 1), "╔");
  EXPECT_EQ(program.text(18, 35, 1), "╝");
  EXPECT_EQ(program.cell(12, 9).foreground, kBlack) << "a, a known key";
  EXPECT_EQ(program.cell(10, 24).foreground, kBlinkingBlack) << "o, the new key";
  EXPECT_EQ(program.cell(10, 8).foreground, kBlue) << "q, not yet taught";
}

TEST(MainMenu, ResumingPrintsTheBannerWhereTheCursorStandsInTheColoursInForce) {
  MenuProgram program(Variant::standard, 5);
  // Clearing brings the cursor to the first cell, so the banner starts in column 1 instead of 12,
  // and it stays blue on white instead of turning white on red.
  program.console.clearScreen();
  EXPECT_THROW(resumeMainMenu(program.state), ScriptEnded);
  EXPECT_EQ(program.text(1, 1, 16), "   Quarvento    ");
  expectColours(program, 1, 1, 16, kBlue, kWhite);
  EXPECT_EQ(program.line(2), "           MENU' PRINCIPALE");
  EXPECT_EQ(program.line(3), "lezione numero: 5");
}

TEST(MainMenu, ServesLetterKeysInEitherCaseAndIgnoresTheRest) {
  MenuProgram untouched(Variant::standard, 12);
  untouched.drawMenu();

  for (std::string_view letter : {"f", "F"}) {
    MenuProgram program(Variant::standard, 12);
    // These keys are queued ahead of the letter that menuAfter adds, so the menu has to pass over
    // each of them before it can return.
    program.device.type("x1 ");
    program.device.press(scanKey(scan::kF1));
    program.device.press(scanKey(scan::kUp));
    program.device.press(kEscape);
    EXPECT_EQ(program.menuAfter(letter), Next::phraseExercise);
    EXPECT_EQ(program.screen().toText(), untouched.screen().toText()) << "ignored keys redraw nothing";
    // The letter was the last key queued, so an empty script shows that the ignored keys were read
    // and dropped, not left waiting.
    EXPECT_TRUE(program.device.scriptEmpty());
  }
}

// A browser tab has no DOS: the way out is named as the end of the work, in the whole menu
// and in the speech variant's short one.
TEST(MainMenu, TheWayOutNamesThePlaceTheProgramRunsIn) {
  const struct {
    Variant variant;
    Edition edition;
    int announceLesson;
    int row;
    const char* line;
  } cases[] = {
      {Variant::standard, Edition::terminal, 0, 23, "             E-Esci al DOS"},
      {Variant::standard, Edition::browser, 0, 23, "             E-Fine lavoro"},
      {Variant::speech, Edition::terminal, 1, 23, "             E. Esci al DOS"},
      {Variant::speech, Edition::browser, 1, 23, "             E. Fine lavoro"},
      {Variant::speech, Edition::terminal, 0, 21, " E. Esci al DOS, H tutte le scelte"},
      {Variant::speech, Edition::browser, 0, 21, " E. Fine lavoro, H tutte le scelte"},
  };
  for (const auto& c : cases) {
    MenuProgram program(c.variant, 5);
    // Set after the constructor, which puts announceLesson at 0. With 0 the speech variant draws
    // its short menu and names the way out in row 21; with 1 it draws the whole one and names it
    // in row 23.
    program.state.session.edition = c.edition;
    program.state.session.announceLesson = c.announceLesson;
    program.drawMenu();
    EXPECT_EQ(program.line(c.row), c.line);
  }
}

TEST(MainMenu, ServesAKeyPressedWhileItWasBeingDrawn) {
  MenuProgram program(Variant::speech, 5);
  program.state.session.announceLesson = 1;
  double start = program.console.clockSeconds();
  // The key is already queued when drawing begins. The pauses, 5 seconds in all when the lesson is
  // announced, are then skipped entirely, yet the menu is still drawn down to its last choice.
  EXPECT_EQ(program.menuAfter("f"), Next::phraseExercise);
  EXPECT_EQ(program.console.clockSeconds(), start) << "the key cut the pauses short";
  EXPECT_EQ(program.line(23), "             E. Esci al DOS");
}

TEST(ConfirmExit, AsksInItsBox) {
  for (Variant variant : {Variant::standard, Variant::speech}) {
    MenuProgram program(variant, 5);
    // Only the "e" is queued, so the script ends while the box waits for its answer and the box
    // can be read from the screen.
    program.device.type("e");
    EXPECT_THROW(showMainMenu(program.state), ScriptEnded);
    // The box is 37 cells wide, columns 3 to 39 of rows 2 to 5. Columns 1 and 2 stay outside it
    // and show whether the menu beneath was blanked: "le" and "si" begin its rows 3 and 4.
    EXPECT_EQ(program.text(2, 3, 37), "╔═══════════════════════════════════╗");
    EXPECT_EQ(program.text(5, 3, 37), "╚═══════════════════════════════════╝");
    EXPECT_EQ(program.text(3, 3, 37), variant == Variant::speech
                                          ? "║ Fine lavoro. Confermi? (Si/No)    ║"
                                          : "║ Fine lavoro - confermi?(S/N)      ║");
    // The speech variant blanks the rows first: a reader reads them whole.
    EXPECT_EQ(program.text(3, 1, 2), variant == Variant::speech ? "  " : "le") << "drawn over the menu";
    EXPECT_EQ(program.text(4, 1, 2), variant == Variant::speech ? "  " : "si");
  }
}

TEST(ConfirmExit, SEndsTheProgramOnEightyColumns) {
  for (std::string_view yes : {"s", "S"}) {
    MenuProgram program(Variant::standard, 5);
    // The capital E opens the box as the small one does, and the next key answers it.
    EXPECT_EQ(program.menuAfter(std::string("E") + std::string(yes)), Next::endProgram);
    EXPECT_EQ(program.screen().width, 80);
    // toText() ends each of the 25 rows with a line break and drops the blanks, so an empty screen
    // is 25 line breaks.
    EXPECT_EQ(program.screen().toText(), std::string(25, '\n')) << "the screen is cleared";
  }
}

TEST(ConfirmExit, AnyOtherKeyRedrawsTheMenuOverTheBox) {
  MenuProgram first(Variant::standard, 5);
  first.drawMenu();
  for (std::string no : {std::string("n"), std::string("N"), std::string(1, kEnter),
                         std::string(1, kEscape), std::string("x")}) {
    MenuProgram program(Variant::standard, 5);
    // A refusal does not draw the menu again by itself: it returns Next::mainMenu and leaves the
    // redrawing to the next call of showMainMenu.
    EXPECT_EQ(program.menuAfter("e" + no), Next::mainMenu);
    // The blanked rows take in the whole box, rows 2 to 5, so the next drawing finds nothing of it
    // left.
    for (int row = 1; row <= 6; ++row) {
      EXPECT_EQ(program.line(row), "") << "rows 1-6 are blanked";
      expectColours(program, row, 1, 40, kBlue, kWhite);
    }
    EXPECT_EQ(program.line(20), first.line(20)) << "the rest stays";
    program.drawMenu();
    // The menu drawn over what the box left must equal one drawn on a clean screen, cell text for
    // cell text.
    EXPECT_EQ(program.screen().toText(), first.screen().toText());
  }
}

TEST(StartPhraseExercise, DrawsAPhraseAndBlanksTheTextAreas) {
  MenuProgram program(Variant::standard, 5);
  // With a single phrase in the list the draw can have only one outcome.
  program.state.session.lessonPhrases.phrases = {"la sola frase"};
  program.state.pupil.settings.fullScreen = true;
  // Puts the menu on the screen first, so that there is text in the rows the exercise has to
  // blank.
  program.drawMenu();
  EXPECT_THROW(startPhraseExercise(program.state), ScriptEnded);  // the exercise waits for keys
  EXPECT_EQ(program.state.session.currentPhrase, "la sola frase");
  EXPECT_EQ(program.line(2), " la sola frase");
  // Rows 1 to 6 and 20 to 24 lie above and below the keyboard. Row 2 is left out of the text check
  // because it now holds the phrase, but its colours are checked like the others.
  for (int row : {1, 2, 3, 4, 5, 6, 20, 21, 22, 23, 24}) {
    if (row != 2) {
      EXPECT_EQ(program.line(row), "") << row;
    }
    expectColours(program, row, 1, 40, kBlue, kWhite);
  }
  EXPECT_EQ(program.text(7, 4, 1), "╔") << "the keyboard picture stays";
}

// The speech variant: plain lines, blue while the lesson is announced, with pauses.
TEST(SpeechMainMenu, AnnouncesTheLessonInBlueWithPausesAfterStartUp) {
  MenuProgram program(Variant::speech, 5);
  program.state.session.announceLesson = 1;
  double start = program.console.clockSeconds();
  program.drawMenu();
  EXPECT_DOUBLE_EQ(program.console.clockSeconds() - start, 5) << "2 s after the title, 3 after the lesson";
  EXPECT_EQ(program.text(1, 12, 16), "   Quarvento    ");
  expectColours(program, 1, 12, 27, kWhite, kRed);
  EXPECT_EQ(program.line(2), "           MENU' PRINCIPALE");
  expectColours(program, 2, 12, 27, kBlue, kWhite);
  EXPECT_EQ(program.line(3), "lezione numero  5");
  expectColours(program, 3, 1, 17, kBlue, kWhite);
  EXPECT_EQ(program.line(4), "si introduce il tasto: o");
  expectColours(program, 4, 1, 24, kBlue, kWhite);
  EXPECT_EQ(program.line(5), "");
  EXPECT_EQ(program.line(6), "tasti noti:a s d f l g h i");
  expectColours(program, 6, 1, 26, kRed, kWhite);
  // Drawing uses up the announcement. The next drawing therefore comes in red and with the shorter
  // wait, as the test below shows.
  EXPECT_EQ(program.state.session.announceLesson, 0);
}

TEST(SpeechMainMenu, LaterDrawingsAreRedWithoutThePauseAfterTheLesson) {
  // Lesson 12 has 15 known keys: 11 characters of lead-in, 15 letters and 14 blanks between them
  // make 40, the full width of the screen.
  MenuProgram program(Variant::speech, 12);
  program.state.session.announceLesson = 1;
  program.drawMenu();
  // The clock is read after the first drawing, which used up the announcement, so only the 2
  // seconds after the title are measured.
  double start = program.console.clockSeconds();
  program.drawMenu();
  EXPECT_DOUBLE_EQ(program.console.clockSeconds() - start, 2);
  EXPECT_EQ(program.line(3), "lezione numero  12");
  expectColours(program, 3, 1, 18, kRed, kWhite);
  EXPECT_EQ(program.line(4), "si introduce il tasto: c");
  expectColours(program, 4, 1, 24, kRed, kWhite);
  // Spaced, the keys fill a whole row: the blank row before them goes.
  EXPECT_EQ(program.line(5), "tasti noti:a s d f l g h i o e p r t u n");
  EXPECT_EQ(program.line(6), "");
}

TEST(SpeechMainMenu, ShowsTheLessonKeysOfEveryKindOfLesson) {
  // Keys spaced, so that none is read as a word, signs named; the keys of the later lessons
  // take the blank row too.
  struct Case {
    int lesson;
    const char* row4;
    const char* row5;
    const char* row6;
  };
  // In lesson 2 the known keys fit on row 6 and row 5 stays blank. In lesson 25 they begin on row
  // 5, fill it with the first 15, and go on in row 6 after a blank.
  const Case cases[] = {
      {1, "si introducono i tasti:a s d f l spazio", "", ""},
      {2, "si introduce il tasto: g", "", "tasti noti:a s d f l"},
      {25, "si introduce il tasto: apostrofo", "tasti noti:a s d f l g h i o e p r t u n",
       " c m z q v b ò à ù è ì virgola punto"},
      {26, "si introduce il tasto: maiusc.destro", "", ""},
      {28, "si introduce il tasto: invio (immiss)", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lesson);
    MenuProgram program(Variant::speech, c.lesson);
    program.state.session.announceLesson = 1;
    program.drawMenu();
    EXPECT_EQ(program.line(4), c.row4);
    EXPECT_EQ(program.line(5), c.row5);
    EXPECT_EQ(program.line(6), c.row6);
    // Lesson 1 keeps the red the menu set; the others are blue while announced.
    expectColours(program, 4, 1, 23, c.lesson == 1 ? kRed : kBlue, kWhite);
  }
}

// The whole menu comes with the lesson announced (the start, a lesson change); every other
// return to the menu gives the choices most used, and H the whole menu in their place.
TEST(SpeechMainMenu, ListsTheChoicesInTwoPlainRedColumns) {
  MenuProgram program(Variant::speech, 5);
  program.state.session.announceLesson = 1;
  program.drawMenu();
  EXPECT_EQ(program.line(20), " P Preliminare      T Tabella record");
  EXPECT_EQ(program.line(21), " F Frasi            M Modifica frasi");
  EXPECT_EQ(program.line(22), " C Cambio lezione   R Riconfigura");
  // Read with its end blanks: the second column is filled up to column 36, the width whose colour
  // is checked below.
  EXPECT_EQ(program.text(22, 21, 16), "R Riconfigura   ");
  EXPECT_EQ(program.line(23), "             E. Esci al DOS");
  for (int row = 20; row <= 22; ++row) expectColours(program, row, 1, 36, kRed, kWhite);
  expectColours(program, 23, 1, 26, kRed, kWhite);

  // announceLesson is 0 here, as the constructor leaves it, and this brings the short menu.
  MenuProgram returned(Variant::speech, 5);
  returned.drawMenu();
  EXPECT_EQ(returned.line(20), " F Frasi, P Preliminare,");
  EXPECT_EQ(returned.line(21), " E. Esci al DOS, H tutte le scelte");
  EXPECT_EQ(returned.line(22), "");
  expectColours(returned, 21, 1, 34, kRed, kWhite);

  // Starts from the same short menu, but the queued h is served before the script ends. Rows 20 to
  // 24 must then match those of the announced menu, with nothing of the short one left.
  MenuProgram asked(Variant::speech, 5);
  asked.device.type("h");
  asked.drawMenu();
  for (int row = 20; row <= 24; ++row) EXPECT_EQ(asked.line(row), program.line(row)) << row;

  // H is no choice of the standard menu.
  MenuProgram standard(Variant::standard, 5);
  standard.drawMenu();
  // The screen is kept before h is queued. The second call draws the menu again and reads the h,
  // and an unchanged screen shows that the key had no effect.
  std::string before = standard.screen().toText();
  standard.device.type("h");
  standard.drawMenu();
  EXPECT_EQ(standard.screen().toText(), before);
}

}  // namespace
}  // namespace quarvento
