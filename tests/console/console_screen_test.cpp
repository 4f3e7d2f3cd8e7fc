/*
 * Prints through the console and reads the resulting cells and cursor back from a screen of 25
 * rows, 40 or 80 columns wide. Rows and columns count from 1, row first. Most tests set the width,
 * place the cursor with locate() and print, since each result depends on where the text starts.
 * The rule behind several of them is that filling row 25 to its last cell does not scroll yet: the
 * scroll waits for more output.
 */
#include <gtest/gtest.h>

#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;

TEST(ConsoleScreen, PrintStaysBehindTextAndPrintLineGoesToNextRow) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(3, 5);
  p.console.print("abc");
  EXPECT_EQ(p.console.cursorRow(), 3);
  // Three characters from column 5 leave the cursor at 8, where the next print goes on.
  EXPECT_EQ(p.console.cursorColumn(), 8);
  p.console.printLine("d");
  EXPECT_EQ(p.console.cursorRow(), 4);
  EXPECT_EQ(p.console.cursorColumn(), 1);
  EXPECT_EQ(p.text(3, 5, 4), "abcd");
}

TEST(ConsoleScreen, TextWrapsAtTheLastColumnOfTheWidthInUse) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(1, 38);
  p.console.print("abcde");
  EXPECT_EQ(p.text(1, 38), "abc");
  EXPECT_EQ(p.text(2, 1, 2), "de");
}

TEST(ConsoleScreen, FillingRow25ToItsLastCellDoesNotScroll) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(1, 1);
  p.console.print("top");
  p.console.locate(25, 1);
  // Forty characters end exactly in the last cell. Scrolling at that point would push "top" off
  // the screen.
  p.console.print(std::string(40, 'x'));
  EXPECT_EQ(p.text(1, 1, 3), "top");
  EXPECT_EQ(p.text(25), std::string(40, 'x'));
}

TEST(ConsoleScreen, LineEndOnRow25ScrollsUp) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(1, 1);
  p.console.print("top");
  p.console.locate(2, 1);
  p.console.print("second");
  p.console.locate(25, 1);
  p.console.printLine("bottom");
  // The line end moves every row up by one: row 1 is lost, "second" goes from 2 to 1 and "bottom"
  // from 25 to 24, while the cursor stays on the now blank row 25.
  EXPECT_EQ(p.text(1, 1, 6), "second");
  EXPECT_EQ(p.text(24, 1, 6), "bottom");
  EXPECT_EQ(p.text(25), std::string(40, ' '));
  EXPECT_EQ(p.console.cursorRow(), 25);
}

TEST(ConsoleScreen, AFullRowMovesTheCursorOnSoALineEndLeavesAnEmptyRow) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(6, 1);
  p.console.print(std::string(40, ' '));
  // The full row has already taken the cursor to row 7, so the empty line end below leaves that
  // row blank and the title lands on row 8.
  EXPECT_EQ(p.console.cursorRow(), 7);
  EXPECT_EQ(p.console.cursorColumn(), 1);
  p.console.printLine();
  p.console.printLine("L'archivio nuovo");
  EXPECT_EQ(p.line(8), "L'archivio nuovo");
}

TEST(ConsoleScreen, AFullRow25ThenMoreTextScrollsOnce) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(1, 1);
  p.console.print("top");
  p.console.locate(25, 1);
  p.console.print(std::string(40, 'x'));
  // The scroll held back by the full row happens now, and once only: a second one would put the x
  // row on 23.
  p.console.print("y");
  EXPECT_EQ(p.line(24), std::string(40, 'x'));
  EXPECT_EQ(p.line(25), "y");
}

TEST(ConsoleScreen, ZonesStartAtColumns1_15_29_43_57) {
  HeadlessProgram p;
  p.console.setWidth(80);
  p.console.locate(3, 1);
  p.console.nextZone();
  EXPECT_EQ(p.console.cursorColumn(), 15);
  p.console.print("DATA");
  p.console.nextZone();
  EXPECT_EQ(p.console.cursorColumn(), 29);
  // These 25 characters run from column 29 to 53 and leave the cursor at 54, past the zone start
  // at 43, so the next one is 57.
  p.console.print("a text longer than a zone");
  p.console.nextZone();
  EXPECT_EQ(p.console.cursorColumn(), 57);
  // Another zone of 14 would start at 71 and not fit in 80 columns, so the cursor goes to the next
  // row instead.
  p.console.nextZone();
  EXPECT_EQ(p.console.cursorRow(), 4);
  EXPECT_EQ(p.console.cursorColumn(), 1);
}

TEST(ConsoleScreen, ColoursAndBlinkingAreKeptPerCell) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.setColour(4, 7, 1);
  p.console.locate(2, 2);
  p.console.print("a");
  // 20 is 16 + 4: colour 4, blinking. The border is left out of this call and must keep the 1 set
  // before.
  p.console.setColour(20, 7);
  p.console.print("b");
  EXPECT_EQ(p.cell(2, 2).foreground, 4);
  EXPECT_EQ(p.cell(2, 2).background, 7);
  EXPECT_FALSE(p.cell(2, 2).blinks());
  EXPECT_TRUE(p.cell(2, 3).blinks());
  EXPECT_EQ(p.cell(2, 3).steadyForeground(), 4);
  EXPECT_EQ(p.screen().border, 1);
}

TEST(ConsoleScreen, ClearScreenBlanksInTheCurrentBackgroundAndHomesTheCursor) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(5, 5);
  p.console.print("x");
  // Set after the x was printed, so a cell with background 7 can only come from the clearing.
  p.console.setColour(1, 7, 1);
  p.console.clearScreen();
  EXPECT_EQ(p.console.charAt(5, 5), ' ');
  EXPECT_EQ(p.cell(5, 5).background, 7);
  EXPECT_EQ(p.console.cursorRow(), 1);
  EXPECT_EQ(p.console.cursorColumn(), 1);
}

TEST(ConsoleScreen, OutOfRangeArgumentsAreError5) {
  HeadlessProgram p;
  p.console.setWidth(40);
  for (auto call : std::vector<std::function<void()>>{
           [&] { p.console.setWidth(60); },
           [&] { p.console.locate(26, 1); },
           [&] { p.console.locate(1, 41); },
           [&] { p.console.setColour(32); },
           [&] { p.console.setColour(1, 16); },
       }) {
    try {
      call();
      // Records the failure without throwing or returning, so the remaining calls are still tried.
      ADD_FAILURE() << "no error";
    } catch (const ConsoleError& e) {
      EXPECT_EQ(e.errorNumber, 5);
    }
  }
}

TEST(ConsoleScreen, FormatNumber) {
  struct Case {
    double n;
    const char* text;
  };
  // A number of zero or more has a blank in the place of the sign, each ends in a blank, and a
  // fraction below one loses its leading zero: 0.5 gives " .5 ".
  for (const Case& c : std::vector<Case>{{57, " 57 "},
                                         {0, " 0 "},
                                         {-3, "-3 "},
                                         {10, " 10 "},
                                         {0.5, " .5 "},
                                         {112, " 112 "},
                                         {2.5, " 2.5 "}})
    EXPECT_EQ(formatNumber(c.n), c.text) << c.n;
}

TEST(ConsoleScreen, ScreenModeOneThenZeroGivesABlank40ColumnScreen) {
  HeadlessProgram p;
  p.console.setWidth(80);
  p.console.locate(1, 70);
  p.console.print("x");
  p.console.setScreenMode(1);
  p.console.setScreenMode(0);
  // Going back to mode 0 does not bring back the 80 columns set earlier.
  EXPECT_EQ(p.console.width(), 40);
  EXPECT_EQ(p.console.charAt(1, 1), ' ');
}

}  // namespace
}  // namespace quarvento
