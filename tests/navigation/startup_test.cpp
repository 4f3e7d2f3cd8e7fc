/*
 * Drives program start-up and the title screen with scripted keys and compares the resulting
 * screen, state and files. A test builds a HeadlessProgram, queues its keys, then calls
 * showTitleScreen after prepareProgram, or runProgram, which does the preparing itself. A screen
 * that gets the answers it needs returns; one that still wants a key throws ScriptEnded and leaves
 * its last drawing to be inspected. Archives are real files named relative to the current
 * directory, so tests in which a name is completed first hold a TemporaryDirectory.
 */
#include "navigation/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "navigation/navigation.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;
using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

using testing::newArchiveBytes;

// Expected content of an archive that start-up has just written, at lesson 1. Tests that need a
// pupil already known write newArchiveBytes(5) to disk instead, which reads back as lesson 5.
const std::string kNewArchive = newArchiveBytes();

// Runs a screen until the scripted keys run out; the screen then shows where it waits.
template <typename Screen>
void runUntilTheKeysEnd(Screen&& screen) {
  // A screen that returns normally fails here, so a test using this helper also proves that its
  // keys did not complete the screen.
  EXPECT_THROW(screen(), ScriptEnded);
}

// Gives rows the form of toText(): a newline after each row, the last one included, and no blanks
// at the row ends. A cleared screen in that form is 25 bare newlines.
std::string screenText(const std::vector<std::string>& rows) {
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// Three blanks put the frame's left edge in column 4; with 30 cells inside, its right edge falls
// in column 35. The colour checks below rely on these columns.
const std::string kFrameTop = "   ╔══════════════════════════════╗";
const std::string kFrameSide = "   ║                              ║";
const std::string kFrameBottom = "   ╚══════════════════════════════╝";

// The device gives month-day-year. 31 can only be a day, while 01-02 would also pass for a valid
// date if left unswapped, so the second case pins the order.
TEST(TodayText, DayMonthAndYearInTheirPlaces) {
  EXPECT_EQ(todayTextFrom("12-31-2024"), "31/12/2024");
  EXPECT_EQ(todayTextFrom("01-02-2026"), "02/01/2026");
}

// Colour monitor, width 80 and the printed "old" are put in place first, so the checks show that
// prepareProgram resets what it finds instead of relying on a fresh state.
TEST(PrepareProgram, GivesTheStartValuesAndTheFortyColumnScreen) {
  for (Variant variant : {Variant::standard, Variant::speech}) {
    HeadlessProgram p(variant);
    p.device.setDate("12-31-2024");
    p.state.pupil.settings.colourMonitor = true;
    p.console.setWidth(80);
    p.console.print("old");
    prepareProgram(p.state);
    EXPECT_FALSE(p.state.pupil.settings.colourMonitor);
    EXPECT_EQ(p.state.session.announceLesson, variant == Variant::speech ? 1 : 0);
    EXPECT_EQ(p.state.session.todayText, "31/12/2024");
    EXPECT_EQ(p.state.session.lessonKeyNames[0], "asdfl <spazio>");
    EXPECT_EQ(p.state.session.lessonKeyNames[17], "\x95");  // ò
    EXPECT_EQ(p.state.session.lessonKeyNames[19], "\x97");  // ù
    EXPECT_EQ(p.state.session.lessonKeyNames[21], "\x8D");  // ì
    EXPECT_EQ(p.state.session.lessonKeyNames[22], "virgola");
    EXPECT_EQ(p.state.session.lessonKeyNames[25], "maiusc.destra");
    EXPECT_EQ(p.state.session.lessonKeyNames[26], "maiusc.sin.");
    EXPECT_EQ(p.state.session.lessonKeyNames[27], "<invio>");
    EXPECT_EQ(keyPlace(p.state.session.keyTable, 'a').row, 12);
    EXPECT_EQ(p.console.width(), 40);
    EXPECT_EQ(p.line(1), "");
    // Opposite corners are sampled, the last one at column 40, so the new colours must reach the
    // whole narrowed screen and not just the place where "old" stood.
    EXPECT_EQ(p.cell(1, 1).foreground, 0);
    EXPECT_EQ(p.cell(25, 40).background, 15);
    EXPECT_EQ(p.screen().border, 1);
  }
}

// Equal clocks must give equal first draws, and a different clock a different one. The draw from a
// is kept in first because it is compared twice; each console is drawn from once.
TEST(PrepareProgram, SeedsChanceFromTheClock) {
  HeadlessProgram a, b, c;
  a.device.setClock(1000);
  b.device.setClock(1000);
  c.device.setClock(2000);
  for (HeadlessProgram* p : {&a, &b, &c}) prepareProgram(p->state);
  double first = a.console.randomUnit();
  EXPECT_EQ(first, b.console.randomUnit());
  EXPECT_NE(first, c.console.randomUnit());
}

// The name is cut to eight bytes, and slashes, backslashes and control characters each become an
// underscore, while dots and blanks stay. For "../../etc/passwd" the first eight are "../../et",
// which gives ".._.._et.rec". An empty name leaves just the extension.
TEST(ArchiveFileName, TheFirstEightCharactersInTheCurrentDirectory) {
  const struct {
    std::string name;
    std::string file;
  } cases[] = {
      {"Franca", "Franca.rec"},
      {"Francescamaria", "Francesc.rec"},
      {"abcdefgh", "abcdefgh.rec"},
      {"abcdefghij", "abcdefgh.rec"},
      {"ab cd", "ab cd.rec"},
      {"", ".rec"},
      {"Nicol\x95", "Nicol\x95.rec"},
      {".", "..rec"},
      {"..", "...rec"},
      {"a/b", "a_b.rec"},
      {"../../etc/passwd", ".._.._et.rec"},
      {"/tmp", "_tmp.rec"},
      {"a\\b", "a_b.rec"},
      {"x\x01y\x7F", "x_y_.rec"},
  };
  for (const auto& c : cases) EXPECT_EQ(archiveFileNameFor(c.name), c.file) << c.name;
}

// The hint for a teacher names the other program as it is found where this one runs.
TEST(TitleScreen, TheSpeechHintNamesTheCommandOrThePage) {
  for (auto [edition, hint] : {std::pair{Edition::terminal, "  Per la sintesi vocale: quarventos"},
                               std::pair{Edition::browser, "  Sintesi vocale: quarventos.html"}}) {
    HeadlessProgram p;
    // Set before prepareProgram on purpose: the browser case passes only if preparing leaves the
    // edition alone.
    p.state.session.edition = edition;
    prepareProgram(p.state);
    p.device.type("Franca");
    runUntilTheKeysEnd([&] { showTitleScreen(p.state); });
    // rowText keeps the blanks at the end of the row, so the hint is padded to 40 columns;
    // anything left over after it would show as a difference.
    EXPECT_EQ(p.screen().rowText(25).substr(0, 40), std::string(hint) + std::string(40 - std::string(hint).size(), ' '));
  }
}

TEST(TitleScreen, StandardVariantInBlackTextWithTheFrameAndTheNamePrompt) {
  TemporaryDirectory dir;
  HeadlessProgram p;
  prepareProgram(p.state);
  // No Enter follows the name, so the screen is caught with the letters echoed in the prompt and
  // nothing accepted yet.
  p.device.type("Franca");
  runUntilTheKeysEnd([&] { showTitleScreen(p.state); });
  EXPECT_EQ(p.screen().toText(), screenText({
                                     "",
                                     "   esercizi sull'uso della tastiera",
                                     "",
                                     "",
                                     "              Quarvento",
                                     "",
                                     kFrameTop,
                                     kFrameSide,
                                     "   ║ Come ti chiami? Franca       ║",
                                     kFrameSide, kFrameSide, kFrameSide, kFrameSide,
                                     kFrameSide, kFrameSide, kFrameSide, kFrameSide,
                                     kFrameBottom,
                                     "",
                                     "",
                                     "",
                                     "",
                                     "  Marvisco",
                                     "               Selvarda",
                                     "  Per la sintesi vocale: quarventos",
                                 }));
  // Colours, which toText() leaves out, sampled at the edges of each area. In row 5 the band runs
  // from column 12 to 27, wider than the word at 15 to 23, and column 28 is already back to the
  // screen's own colours. In row 9, columns 6 and 27 are the first letter of the question and the
  // last letter typed.
  const struct {
    int row, column, foreground, background;
  } cells[] = {
      {1, 1, 7, 0},   {3, 40, 7, 0},  {2, 4, 15, 0},  {2, 35, 15, 0}, {2, 36, 7, 0},
      {5, 12, 7, 4},  {5, 27, 7, 4},  {5, 28, 0, 15}, {7, 4, 7, 4},   {12, 35, 7, 4},
      {9, 6, 0, 7},   {9, 27, 0, 7},  {22, 1, 15, 0}, {23, 3, 15, 0}, {24, 16, 15, 0},
      {25, 40, 15, 0},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(p.cell(c.row, c.column).foreground, c.foreground) << c.row << "," << c.column;
    EXPECT_EQ(p.cell(c.row, c.column).background, c.background) << c.row << "," << c.column;
  }
  EXPECT_EQ(p.screen().border, 1);
  // The typed letters reach the pupil record only once Enter is pressed.
  EXPECT_EQ(p.state.pupil.pupilName, "");
}

TEST(TitleScreen, StandardVariantAsksAgainInPlaceUntilANameIsGiven) {
  TemporaryDirectory dir;
  HeadlessProgram p;
  prepareProgram(p.state);
  // An empty answer and one of three blanks are both refused; the last name stays unfinished, so
  // the prompt can be seen still on row 9 with row 10 untouched.
  p.device.type("\r   \rUgo");
  runUntilTheKeysEnd([&] { showTitleScreen(p.state); });
  EXPECT_EQ(p.line(9), "   ║ Come ti chiami? Ugo          ║");
  EXPECT_EQ(p.line(10), kFrameSide);
  EXPECT_TRUE(testing::holdsNoFiles(dir.path())) << "no archive opened for an empty name";

  HeadlessProgram q;
  prepareProgram(q.state);
  q.device.type("\r\rUgo\r");  // the new archive's question waits
  runUntilTheKeysEnd([&] { showTitleScreen(q.state); });
  // The file name is already set while the question about creating the archive is still
  // unanswered.
  EXPECT_EQ(q.state.pupil.archiveFileName, "Ugo.rec");
}

TEST(TitleScreen, SpeechVariantPausesThenAsksUntilANameIsGiven) {
  TemporaryDirectory dir;
  HeadlessProgram p(Variant::speech);
  prepareProgram(p.state);
  // Read after prepareProgram, so only the title screen's own time is counted. With no keys
  // queued, the run stops at the first key it asks for, and the difference is the pause before
  // that.
  double start = p.device.steadySeconds();
  runUntilTheKeysEnd([&] { showTitleScreen(p.state); });
  // Time for the reader to say the whole title screen, up to its credit line.
  EXPECT_DOUBLE_EQ(p.device.steadySeconds() - start, 7) << "the pause after the program's name";

  // The same program shows the screen a second time without being prepared again, so the drawing
  // must fully replace what the first run left.
  p.device.type("\r   \rUgo");
  runUntilTheKeysEnd([&] { showTitleScreen(p.state); });
  EXPECT_EQ(p.screen().toText(), screenText({
                                     "",
                                     "  Marvisco",
                                     "",
                                     "",
                                     "",
                                     "",
                                     kFrameTop,
                                     kFrameSide,
                                     kFrameSide,
                                     "   ║ programma Quarvento          ║",
                                     kFrameSide,
                                     "   ║ Come ti chiami? Ugo          ║",
                                     kFrameSide, kFrameSide, kFrameSide, kFrameSide,
                                     kFrameSide,
                                     kFrameBottom,
                                     "",
                                     "",
                                     "",
                                     "",
                                     "",
                                     "  Versione per sintesi vocale",
                                     "                      Quarvento  2026",
                                 }));
  // The frame and the text inside it share one pair of colours, the typed name at column 22
  // included. In row 25 the credit ends at column 37, and column 38 checks that the colours go on
  // past it.
  const struct {
    int row, column, foreground, background;
  } cells[] = {
      {1, 1, 7, 0},   {2, 3, 15, 0},  {7, 4, 1, 7},   {18, 35, 1, 7}, {10, 6, 1, 7},
      {12, 6, 1, 7},  {12, 22, 1, 7}, {24, 3, 15, 0}, {25, 23, 15, 0}, {25, 37, 15, 0},
      {25, 38, 15, 0}, {22, 40, 15, 0},
  };
  for (const auto& c : cells) {
    EXPECT_EQ(p.cell(c.row, c.column).foreground, c.foreground) << c.row << "," << c.column;
    EXPECT_EQ(p.cell(c.row, c.column).background, c.background) << c.row << "," << c.column;
  }
}

// The archive can be read only after the name is known, so its colour setting must load into the
// state without changing the title screen already on view. Since the archive exists, no question
// follows and the screen returns after Enter.
TEST(TitleScreen, IsDrawnInBlackTextForAPupilWhoseArchiveHoldsAColourMonitor) {
  TemporaryDirectory dir;
  writeFileBytes("Franca.rec", newArchiveBytes(5));
  HeadlessProgram p;
  prepareProgram(p.state);
  p.device.type("Franca\r");
  showTitleScreen(p.state);
  // The current screen is blank by now, so the colours are taken from the picture the device kept.
  const Screen& seen = p.device.shown();  // as the pupil saw it when pressing Enter
  EXPECT_EQ(seen.at(9, 6).foreground, 0);
  EXPECT_EQ(seen.at(2, 4).background, 0);
  EXPECT_TRUE(p.state.pupil.settings.colourMonitor);
  EXPECT_EQ(p.state.pupil.lessonNumber, 5);
  EXPECT_EQ(p.state.pupil.pupilName, "Franca");
  EXPECT_EQ(p.state.pupil.archiveFileName, "Franca.rec");
  EXPECT_EQ(p.screen().toText(), std::string(25, '\n')) << "the screen is left cleared";
}

TEST(TitleScreen, ALongNameIsKeptWholeAndNamesItsArchiveByEightCharacters) {
  TemporaryDirectory dir;
  writeFileBytes("Francesc.rec", newArchiveBytes(5));
  HeadlessProgram p;
  prepareProgram(p.state);
  // Outer blanks must go before the name is cut to eight. Cut first, it would give "  France" and
  // miss the archive; the question for a new one would then find no key and end the test with
  // ScriptEnded.
  p.device.type("  Francescamaria \r");
  showTitleScreen(p.state);
  EXPECT_EQ(p.state.pupil.pupilName, "Francescamaria");
  EXPECT_EQ(p.state.pupil.archiveFileName, "Francesc.rec");
  EXPECT_EQ(p.state.pupil.lessonNumber, 5);
}

TEST(TitleScreen, DecliningANewArchiveAsksTheNameAgainOnAFreshTitleScreen) {
  TemporaryDirectory dir;
  HeadlessProgram p;
  prepareProgram(p.state);
  // Each round is a name, Enter and a refusal. Fifty in a row show that asking again can be
  // repeated at length and leaves nothing behind on the screen or on disk.
  for (int refusal = 0; refusal < 50; ++refusal) p.device.type("Nessuno\rn");
  p.device.type("Ugo");
  runUntilTheKeysEnd([&] { showTitleScreen(p.state); });
  EXPECT_TRUE(testing::holdsNoFiles(dir.path())) << "no archive written";
  EXPECT_EQ(p.line(9), "   ║ Come ti chiami? Ugo          ║");
  EXPECT_EQ(p.line(11), kFrameSide) << "the question of the dialog is gone";
  EXPECT_EQ(p.line(5), "              Quarvento");
}

TEST(TitleScreen, AnUnsafeNameKeepsItsArchiveInTheCurrentDirectory) {
  TemporaryDirectory dir;
  std::filesystem::create_directory("sub");
  // Working one level down means that a slash taken literally would put evil.rec in the parent,
  // still inside the temporary directory, where the check below looks for it.
  std::filesystem::current_path("sub");
  HeadlessProgram p;
  prepareProgram(p.state);
  p.device.type("../evil\rs");
  showTitleScreen(p.state);
  // Back to the parent before checking, because the paths below are relative to it.
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(p.state.pupil.archiveFileName, ".._evil.rec");
  EXPECT_EQ(readFileBytes("sub/.._evil.rec"), kNewArchive);
  EXPECT_FALSE(std::filesystem::exists("evil.rec"));
  EXPECT_EQ(p.state.pupil.pupilName, "../evil");
}

TEST(RunProgram, StartsUpANewPupilAndLoadsTheFirstLesson) {
  TemporaryDirectory dir;
  writeFileBytes("LIV01.FRA", "\"asdf fdsa\"\r\n\"lass\"\r\n");
  HeadlessProgram p;
  p.device.setDate("12-31-2024");
  p.device.type("Franca\rs");
  // Both keys must be read for runProgram to return; a missing one would throw ScriptEnded, and a
  // spare one would fail the scriptEmpty check at the end.
  p.device.type("es");  // the menu's exit, confirmed
  runProgram(p.state);
  EXPECT_EQ(readFileBytes("Franca.rec"), kNewArchive);
  EXPECT_EQ(p.state.pupil.lessonNumber, 1);
  EXPECT_EQ(p.state.session.todayText, "31/12/2024");
  EXPECT_EQ(p.state.session.phraseFileName, "LIV01.FRA");
  // Quotes and line ends belong to the file's format and are gone from the loaded phrases.
  EXPECT_EQ(p.state.session.lessonPhrases.phrases, (std::vector<std::string>{"asdf fdsa", "lass"}));
  EXPECT_TRUE(p.device.scriptEmpty());
}

}  // namespace
}  // namespace quarvento
