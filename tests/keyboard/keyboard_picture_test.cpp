/*
 * Draws the on-screen keyboard, its frame and the message box on a headless console and compares
 * the resulting cells with expected glyphs and colours. Tests set the pupil's lesson and colour
 * setting in the program's state first, then build a painter from that state and hand it to a
 * drawing function. Glyphs are compared as screen text, colours cell by cell. A probe character
 * written afterwards shows which colour a drawing left in force for the text that follows.
 */
#include "keyboard/keyboard_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/colours.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;

using namespace colour;

// The screen as text: the picture's rows 7 to 18 between empty rows.
std::string screenWith(int firstRow, const std::vector<std::string>& rows) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    // With firstRow 7, screen row 7 gives index 0 and row 18 gives index 11; rows outside the list
    // give a negative or too large index and stay empty.
    int index = row - firstRow;
    if (index >= 0 && index < static_cast<int>(rows.size())) text += rows[index];
    text += '\n';
  }
  return text;
}

// Three leading blanks put the frame's left edge in column 4 and its right edge in column 35. The
// rows have no trailing blanks, so one table serves for 40 and 80 columns.
const std::vector<std::string> kPicture = {
    "   ╔══════════════════════════════╗",
    "   ║╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔══╗║",
    "   ║╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚══╝║",
    "   ║╔═╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔═╗║",
    "   ║╚═╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╗║║",
    "   ║╔══╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗║║║",
    "   ║╚══╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝║",
    "   ║╔═╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔╗╔═══╗║",
    "   ║╚═╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚╝╚═══╝║",
    "   ║╔═╗  ╔═╗╔════════════╗╔═╗  ╔═╗║",
    "   ║╚═╝  ╚═╝╚════════════╝╚═╝  ╚═╝║",
    "   ╚══════════════════════════════╝",
};

struct Picture : ::testing::Test {
  Picture() {
    p.state.session.keyTable = loadKeyTable();
    p.console.setWidth(40);
    // Blue on white is the starting colour, so a test that expects another foreground knows that
    // the drawing set it.
    p.console.setColour(1, 7, 1);
    p.console.clearScreen();
  }
  // The colour the last operation left behind, seen on a cell written after it.
  Cell colourLeft() {
    // The probe overwrites a cell of row 25, so take it after any comparison of the whole screen.
    p.console.locate(25, 1);
    p.console.print("x");
    return p.cell(25, 1);
  }
  void expectKey(int row, int column, int width, int foreground, const char* what) {
    // A key is two rows high and `row` is its upper one: (12, 9, 2) checks columns 9 and 10 of
    // rows 12 and 13. Enter is not a rectangle, so its cells are checked one at a time elsewhere.
    for (int r = row; r <= row + 1; ++r)
      for (int c = column; c < column + width; ++c) {
        EXPECT_EQ(p.cell(r, c).foreground, foreground) << what << " at " << r << "," << c;
        EXPECT_EQ(p.cell(r, c).background, 7) << what << " at " << r << "," << c;
      }
  }
  HeadlessProgram p;
};

TEST_F(Picture, TheLessonKeyboardIsTheWholePictureInItsFrame) {
  for (int width : {40, 80})
    for (int lesson : {1, 2, 20, 26, 27, 28}) {
      p.console.setWidth(width);
      p.state.pupil.lessonNumber = static_cast<std::int16_t>(lesson);
      drawLessonKeyboard(keyboardPainter(p.state), p.state.pupil.lessonNumber);
      // The lesson may change colours but not glyphs, so each lesson is held to the same picture.
      EXPECT_EQ(p.screen().toText(), screenWith(7, kPicture))
          << "lesson " << lesson << ", " << width << " columns";
    }
}

TEST_F(Picture, TheKeysAloneHaveNoFrame) {
  drawKeys(keyboardPainter(p.state));
  std::vector<std::string> keys(kPicture.begin() + 1, kPicture.end() - 1);
  for (std::string& row : keys) {
    // A blank takes the place of the left edge so that the keys keep their columns. The edge is
    // several bytes in UTF-8, hence the length taken from the string; the first and last "║" of a
    // row belong to the frame, even where a key has one beside it.
    row.replace(row.find("║"), std::string("║").size(), " ");
    row.erase(row.rfind("║"));
  }
  EXPECT_EQ(p.screen().toText(), screenWith(8, keys));
  EXPECT_FALSE(p.screen().cursorVisible);
}

TEST_F(Picture, TheFrameIsWhiteOnRedInTheStandardVariant) {
  p.state.pupil.settings.colourMonitor = false;
  drawKeyboardFrame(keyboardPainter(p.state));
  EXPECT_EQ(p.line(7), kPicture.front());
  EXPECT_EQ(p.line(12), "   ║                              ║");
  EXPECT_EQ(p.line(18), kPicture.back());
  // The corners and sides are sampled, and (18, 20) lies in the middle of the bottom edge.
  for (auto [row, column] : {std::pair{7, 4}, {7, 35}, {12, 4}, {12, 35}, {18, 20}}) {
    EXPECT_EQ(p.cell(row, column).foreground, 7);
    EXPECT_EQ(p.cell(row, column).background, 4);
  }
  EXPECT_EQ(p.cell(12, 20).background, 7) << "the inside is left as it was";
  // With the colour monitor off, the standard variant goes back to black on white; the speech
  // variant below goes back to blue.
  Cell after = colourLeft();
  EXPECT_EQ(after.foreground, 0);
  EXPECT_EQ(after.background, 7);
  EXPECT_EQ(p.screen().border, 1);
}

TEST_F(Picture, TheFrameIsBlueOnWhiteInTheSpeechVariant) {
  HeadlessProgram speech(Variant::speech);
  speech.console.setWidth(40);
  speech.state.pupil.settings.colourMonitor = false;
  drawKeyboardFrame(keyboardPainter(speech.state));
  EXPECT_EQ(speech.line(18), kPicture.back());
  EXPECT_EQ(speech.cell(7, 4).foreground, 1);
  EXPECT_EQ(speech.cell(7, 4).background, 7);
  speech.console.locate(25, 1);
  speech.console.print("x");
  EXPECT_EQ(speech.cell(25, 1).foreground, 1);
  EXPECT_EQ(speech.cell(25, 1).background, 7);
}

TEST_F(Picture, LessonOneBlinksTheFiveHomeKeysAndLeavesTheSpaceBarPlain) {
  p.state.pupil.settings.colourMonitor = true;
  p.state.pupil.lessonNumber = 1;
  drawLessonKeyboard(keyboardPainter(p.state), p.state.pupil.lessonNumber);
  // Keys of this row are two columns wide starting with a at 9, so s, d and f follow at 11, 13 and
  // 15, and l, the ninth, is at 9 + 8 * 2 = 25.
  for (int column : {9, 11, 13, 15, 25}) expectKey(12, column, 2, kBlinkingBlack, "home key");
  expectKey(12, 17, 2, 1, "g");
  expectKey(16, 13, 14, 1, "space bar");
  expectKey(14, 30, 5, 1, "right Shift");
  EXPECT_EQ(colourLeft().foreground, 1);
}

TEST_F(Picture, LessonTwoShowsTheKnownKeysInBlackAndTheNewKeyBlinking) {
  p.state.pupil.settings.colourMonitor = true;
  p.state.pupil.lessonNumber = 2;
  drawLessonKeyboard(keyboardPainter(p.state), p.state.pupil.lessonNumber);
  // On a colour monitor three states are told apart: black for keys of earlier lessons, blinking
  // black for the new one, blue for those still to come.
  for (int column : {9, 11, 13, 15, 25}) expectKey(12, column, 2, 0, "known key");
  expectKey(12, 17, 2, kBlinkingBlack, "g");
  expectKey(12, 19, 2, 1, "h");
  expectKey(8, 7, 2, 1, "1");
  EXPECT_EQ(p.cell(7, 4).foreground, 7);
  EXPECT_EQ(p.cell(7, 4).background, 4);
}

TEST_F(Picture, LessonTwentyBlinksTheUGraveKey) {
  p.state.pupil.settings.colourMonitor = true;
  p.state.pupil.lessonNumber = 20;
  drawLessonKeyboard(keyboardPainter(p.state), p.state.pupil.lessonNumber);
  expectKey(12, 31, 2, kBlinkingBlack, "ù");
  expectKey(12, 29, 2, 0, "à");
  expectKey(12, 27, 2, 0, "ò");
  // è belongs to lesson 21, so in lesson 20 it still has the colour of an untaught key.
  expectKey(10, 28, 2, 1, "è");
  expectKey(8, 31, 4, 1, "Backspace place");
}

TEST_F(Picture, TheShiftAndEnterLessonsBlinkOnlyTheirKey) {
  const struct {
    int lesson;
    int row, column, width;
  } cases[] = {{26, 14, 30, 5}, {27, 14, 5, 3}};
  for (const auto& c : cases) {
    // The previous round leaves blue in force, so the colour and the screen are set afresh before
    // each lesson.
    p.console.setColour(0, 7, 1);
    p.console.clearScreen();
    p.state.pupil.settings.colourMonitor = false;
    p.state.pupil.lessonNumber = static_cast<std::int16_t>(c.lesson);
    drawLessonKeyboard(keyboardPainter(p.state), p.state.pupil.lessonNumber);
    expectKey(c.row, c.column, c.width, kBlinkingBlack, "new Shift");
    expectKey(12, 9, 2, 0, "a");
    expectKey(16, 13, 14, 0, "space bar");
    EXPECT_EQ(p.cell(10, 32).foreground, 0) << "Enter";
    EXPECT_EQ(colourLeft().foreground, 1) << "blue on white afterwards";
  }
  p.console.setColour(0, 7, 1);
  p.state.pupil.lessonNumber = 28;
  drawLessonKeyboard(keyboardPainter(p.state), p.state.pupil.lessonNumber);
  // Enter is three columns wide in rows 10 and 11 but two in rows 12 and 13, where it starts at
  // column 33, so cells of both parts are sampled.
  for (auto [row, column] : {std::pair{10, 32}, {10, 34}, {11, 33}, {12, 34}, {13, 33}})
    EXPECT_EQ(p.cell(row, column).foreground, kBlinkingBlack) << row << "," << column;
  expectKey(14, 30, 5, 0, "right Shift");
}

TEST_F(Picture, ASolidKeyIsAFilledBlockInBlackOnWhite) {
  p.state.pupil.settings.colourMonitor = true;
  drawKeys(keyboardPainter(p.state));
  // Highlighting comes after drawKeys because it replaces the outline already on the screen; drawn
  // the other way round, the outlines would cover the blocks.
  highlightKey(keyboardPainter(p.state), 12, 9);
  highlightLeftShift(keyboardPainter(p.state));
  highlightRightShift(keyboardPainter(p.state));
  // Lower half blocks above upper half blocks meet in the middle and read as one solid bar.
  EXPECT_EQ(p.text(12, 9, 2), "▄▄");
  EXPECT_EQ(p.text(13, 9, 2), "▀▀");
  EXPECT_EQ(p.text(14, 5, 3), "▄▄▄");
  EXPECT_EQ(p.text(15, 5, 3), "▀▀▀");
  EXPECT_EQ(p.text(14, 30, 5), "▄▄▄▄▄");
  EXPECT_EQ(p.text(15, 30, 5), "▀▀▀▀▀");
  EXPECT_EQ(p.text(12, 11, 2), "╔╗");
  expectKey(12, 9, 2, 0, "solid a");
  expectKey(14, 30, 5, 0, "solid right Shift");
  expectKey(12, 11, 2, 1, "s");
  EXPECT_EQ(colourLeft().foreground, 1);
  EXPECT_FALSE(p.screen().cursorVisible);
}

TEST_F(Picture, SingleKeysAreDrawnInTheCallersColour) {
  p.console.setColour(4, 7, 1);
  // These functions take the console instead of a painter, so no lesson or monitor setting can
  // choose their colour: the red set above must show in the keys and still be in force afterwards.
  drawKey(p.state.session.console, 10, 8);
  drawSpaceBar(p.state.session.console);
  drawLeftShift(p.state.session.console);
  drawRightShift(p.state.session.console);
  drawEnterKey(p.state.session.console);
  EXPECT_EQ(p.text(10, 8, 2), "╔╗");
  EXPECT_EQ(p.text(11, 8, 2), "╚╝");
  EXPECT_EQ(p.text(10, 32, 3), "╔═╗");
  EXPECT_EQ(p.text(11, 32, 3), "╚╗║");
  EXPECT_EQ(p.text(12, 33, 2), "║║");
  EXPECT_EQ(p.text(13, 33, 2), "╚╝");
  expectKey(10, 8, 2, 4, "q");
  expectKey(16, 13, 14, 4, "space bar");
  expectKey(14, 5, 3, 4, "left Shift");
  EXPECT_EQ(colourLeft().foreground, 4);
}

TEST_F(Picture, TheMessageBoxTakesItsVariantsColours) {
  const std::vector<std::string> box = {
      "  ╔═══════════════════════════════════╗",
      "  ║                                   ║",
      "  ║                                   ║",
      "  ╚═══════════════════════════════════╝",
  };
  p.state.pupil.settings.colourMonitor = true;
  drawMessageBox(keyboardPainter(p.state));
  EXPECT_EQ(p.screen().toText(), screenWith(2, box));
  EXPECT_EQ(p.cell(3, 20).foreground, 7);
  EXPECT_EQ(p.cell(3, 20).background, 1);
  // The box's own white on blue stays in force, so text printed next matches the inside of the
  // box.
  Cell standardLeft = colourLeft();
  EXPECT_EQ(standardLeft.foreground, 7);
  EXPECT_EQ(standardLeft.background, 1);

  HeadlessProgram speech(Variant::speech);
  speech.console.setWidth(40);
  drawMessageBox(keyboardPainter(speech.state));
  EXPECT_EQ(speech.screen().toText(), screenWith(2, box));
  EXPECT_EQ(speech.cell(2, 3).foreground, 1);
  EXPECT_EQ(speech.cell(2, 3).background, 7);
}

TEST_F(Picture, TheTextAreasAreBlankedOverFortyColumnsInEitherWidth) {
  for (int width : {40, 80}) {
    p.console.setWidth(width);
    for (int row = 1; row <= kRows - 1; ++row) {
      p.console.locate(row, 1);
      p.console.print(std::string(width, 'x'));
    }
    p.console.setColour(0, 7, 1);
    clearTopRows(p.state.session.console);
    clearBottomRows(p.state.session.console);
    for (int row = 1; row <= kRows - 1; ++row) {
      // Rows 7 to 19 must survive, which keeps the keyboard picture in rows 7 to 18 on the screen
      // while the text around it changes.
      bool blanked = row <= 6 || row >= 20;
      std::string expected = blanked ? std::string(40, ' ') : std::string(40, 'x');
      EXPECT_EQ(p.text(row, 1, 40), expected) << width << " columns, row " << row;
      // Blanking whole rows would pass at 40 columns; the right half of an 80-column screen shows
      // that it stops at column 40.
      if (width == 80) {
        EXPECT_EQ(p.text(row, 41), std::string(40, 'x')) << "row " << row;
      }
    }
    // The blanks take the colour in force when the areas are cleared, here the black on white set
    // after the x's were printed.
    EXPECT_EQ(p.cell(6, 1).foreground, 0);
    EXPECT_EQ(p.cell(24, 40).background, 7);
  }
}

}  // namespace
}  // namespace quarvento
