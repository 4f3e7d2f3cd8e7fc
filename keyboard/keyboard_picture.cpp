/*
 * Paints the keyboard, its frame and the message box by placing the cursor and printing box
 * glyphs, later drawing covering earlier. The console's colour is the state they share: the plain
 * cap and clearing functions paint in whatever colour is in force, while the highlighting, marking
 * and frame functions set their own and leave a known one behind. A lesson's picture is therefore
 * built in layers, from all the keys to the frame and then the marked keys.
 */
#include "keyboard/keyboard_picture.h"

#include <string>

#include "console/colours.h"

namespace quarvento {

using namespace colour;
using namespace box;

namespace {

constexpr char kLowerHalf = '\xDC';  // ▄
constexpr char kUpperHalf = '\xDF';  // ▀

constexpr int kFrameTop = 7;
constexpr int kFrameBottom = 18;
constexpr int kFrameLeft = 4;
constexpr int kFrameInnerWidth = 30;

constexpr int kBoxTop = 2;
constexpr int kBoxLeft = 3;
constexpr int kBoxInnerWidth = 35;
// The box spans columns 3 to 39 with its edges, so 3 + 35 = 38 is the last column an answer may
// fill.
static_assert(kBoxLeft + kBoxInnerWidth == kMessageBoxLastInnerColumn);

constexpr int kAreaWidth = 40;
constexpr int kTopAreaFirst = 1, kTopAreaLast = 6;
constexpr int kBottomAreaFirst = 20, kBottomAreaLast = 24;

// A cap is two rows high, and its width counts both edges. It must be at least 2, since drawCap
// passes width - 2 on as a repeat count.
struct KeyCap {
  int row;
  int column;
  int width;
};

constexpr KeyCap kLeftShift{14, 5, 3};
constexpr KeyCap kRightShift{14, 30, 5};
constexpr KeyCap kSpaceBar{16, 13, 14};

// Keys without a character of their own (Backspace, ù, Caps Lock, Tab, the bottom row).
constexpr KeyCap kBlankKeys[] = {{8, 31, 4},  {12, 31, 2}, {12, 5, 4},  {10, 5, 3},
                                 {16, 5, 3},  {16, 10, 3}, {16, 27, 3}, {16, 32, 3}};

// Entries 1..90 (codes 33..122) hold every character key but ù, which is a blank key.
constexpr int kDrawnEntries = 90;

struct EnterPiece {
  int row;
  int column;
  const char* glyphs;
};

// The Enter key is three columns wide above and two below, which drawCap cannot draw. The notch at
// column 32 leaves room for the blank key at row 12, columns 31 and 32.
constexpr EnterPiece kEnterPieces[] = {{10, 32, "\xC9\xCD\xBB"},
                                       {11, 32, "\xC8\xBB\xBA"},
                                       {12, 33, "\xBA\xBA"},
                                       {13, 33, "\xC8\xBC"}};

void drawCap(Console& console, const KeyCap& cap) {
  console.locate(cap.row, cap.column, false);
  console.printLine(edgeLine(kDownRight, kAcross, cap.width - 2, kDownLeft));
  console.locate(cap.row + 1, cap.column, false);
  console.printLine(edgeLine(kUpRight, kAcross, cap.width - 2, kUpLeft));
}

// The black half blocks meet in the middle of the two rows and form one solid bar. The pupil's
// text colour is put back at the end, so that what is printed next is not black.
void drawSolidCap(const KeyboardPainter& painter, const KeyCap& cap) {
  Console& console = painter.console;
  console.setColour(kBlack, kWhite, kBlue);
  console.locate(cap.row, cap.column, false);
  console.printLine(std::string(cap.width, kLowerHalf));
  console.locate(cap.row + 1, cap.column, false);
  console.printLine(std::string(cap.width, kUpperHalf));
  console.setColour(painter.settings.textColour(), kWhite, kBlue);
}

void clearRows(Console& console, int first, int last) {
  for (int row = first; row <= last; ++row) {
    console.locate(row, 1);
    console.print(std::string(kAreaWidth, ' '));
  }
}

// Draws the caps only: a character typed with Shift does not bring its Shift key along, as it does
// in markKeys, and codes outside the table are not filtered out here.
void drawKeysOf(const KeyboardPainter& painter, std::string_view characters) {
  for (char character : characters) {
    KeyPlace place = keyPlace(painter.keyTable, static_cast<unsigned char>(character));
    drawKey(painter.console, place.row, place.column);
  }
}

// Leaves blue in force, not the pupil's text colour as markLetterLessonKeys does.
void markShiftLessonKey(Console& console, int lesson) {
  console.setColour(kBlinkingBlack, kWhite, kBlue);
  if (lesson == kEnterLesson) drawEnterKey(console);
  if (lesson == kLeftShiftLesson) drawLeftShift(console);
  if (lesson == kRightShiftLesson) drawRightShift(console);
  console.setColour(kBlue, kWhite, kBlue);
}

// In lesson 1 the known keys are themselves the new ones, so they all blink. Later the known keys
// are drawn steady first and the new key blinking after them, so that it wins if it is in both
// sets.
void markLetterLessonKeys(const KeyboardPainter& painter, int lesson) {
  Console& console = painter.console;
  bool firstLesson = lesson == 1;
  console.setColour(firstLesson ? kBlinkingBlack : kBlack, kWhite, kBlue);
  drawKeysOf(painter, knownKeys(lesson));
  if (!firstLesson) {
    console.setColour(kBlinkingBlack, kWhite, kBlue);
    drawKeysOf(painter, newKey(lesson));
  }
  console.setColour(painter.settings.textColour(), kWhite, kBlue);
}

}  // namespace

// The painter refers to the pupil's settings instead of copying them: it sees a later change of
// text colour, and must not outlive the state. The speech flag is a copy.
KeyboardPainter keyboardPainter(const ProgramState& state) {
  return {.console = state.session.console,
          .keyTable = state.session.keyTable,
          .settings = state.pupil.settings,
          .speech = state.session.speech()};
}

std::string edgeLine(char left, char middle, int innerWidth, char right) {
  return left + std::string(innerWidth, middle) + right;
}

void drawKey(Console& console, int row, int column) { drawCap(console, {row, column, 2}); }

void drawSpaceBar(Console& console) { drawCap(console, kSpaceBar); }

void drawLeftShift(Console& console) { drawCap(console, kLeftShift); }

void drawRightShift(Console& console) { drawCap(console, kRightShift); }

void drawEnterKey(Console& console) {
  for (const EnterPiece& piece : kEnterPieces) {
    console.locate(piece.row, piece.column, false);
    console.printLine(piece.glyphs);
  }
}

// Entry 0 is code 33 and entry 89 is code 122. Characters that share a key redraw the same cap.
void drawKeys(const KeyboardPainter& painter) {
  Console& console = painter.console;
  for (int entry = 0; entry < kDrawnEntries; ++entry) {
    const KeyPlace& place = painter.keyTable[entry];
    drawKey(console, place.row, place.column);
  }
  drawSpaceBar(console);
  drawLeftShift(console);
  drawRightShift(console);
  drawEnterKey(console);
  for (const KeyCap& cap : kBlankKeys) drawCap(console, cap);
}

void drawKeyboardFrame(const KeyboardPainter& painter) {
  Console& console = painter.console;
  if (painter.speech)
    console.setColour(kBlue, kWhite, kBlue);
  else
    console.setColour(kWhite, kRed, kBlue);
  console.locate(kFrameTop, kFrameLeft);
  console.printLine(edgeLine(kDownRight, kAcross, kFrameInnerWidth, kDownLeft));
  // Only the two side columns, 4 and 35, are printed, so the keys already drawn between them stay.
  for (int row = kFrameTop + 1; row < kFrameBottom; ++row) {
    console.locate(row, kFrameLeft);
    console.printLine(std::string(1, kUpDown));
    console.locate(row, kFrameLeft + kFrameInnerWidth + 1);
    console.printLine(std::string(1, kUpDown));
  }
  console.locate(kFrameBottom, kFrameLeft);
  console.printLine(edgeLine(kUpRight, kAcross, kFrameInnerWidth, kUpLeft));
  if (painter.speech)
    console.setColour(kBlue, kWhite, kBlue);
  else
    console.setColour(painter.settings.textColour(), kWhite, kBlue);
}

// The marks come last because drawKeys goes over every character key and would paint them out.
void drawLessonKeyboard(const KeyboardPainter& painter, int lesson) {
  drawKeys(painter);
  drawKeyboardFrame(painter);
  if (lesson > kLastLetterLesson)
    markShiftLessonKey(painter.console, lesson);
  else
    markLetterLessonKeys(painter, lesson);
}

// Covers the same four cells as drawKey at this place, so drawing the plain key there again takes
// the highlight away.
void highlightKey(const KeyboardPainter& painter, int row, int column) {
  drawSolidCap(painter, {row, column, 2});
}

void highlightLeftShift(const KeyboardPainter& painter) { drawSolidCap(painter, kLeftShift); }

void highlightRightShift(const KeyboardPainter& painter) { drawSolidCap(painter, kRightShift); }

void clearTopRows(Console& console) { clearRows(console, kTopAreaFirst, kTopAreaLast); }

void clearBottomRows(Console& console) { clearRows(console, kBottomAreaFirst, kBottomAreaLast); }

// Covers rows 2 to 5, its blank inner rows wiping out older text. The box's colour stays in force
// on return, so what is printed next appears in it until the caller sets another.
void drawMessageBox(const KeyboardPainter& painter) {
  Console& console = painter.console;
  // The reader reads whole rows: what the box leaves uncovered beside it would be read
  // with the question.
  if (painter.speech) {
    console.setColour(kBlue, kWhite, kBlue);
    clearRows(console, kBoxTop, kBoxTop + 3);
  } else
    console.setColour(kWhite, painter.settings.textColour(), kBlue);
  console.locate(kBoxTop, kBoxLeft);
  console.printLine(edgeLine(kDownRight, kAcross, kBoxInnerWidth, kDownLeft));
  for (int row = kBoxTop + 1; row <= kBoxTop + 2; ++row) {
    console.locate(row, kBoxLeft);
    console.printLine(edgeLine(kUpDown, ' ', kBoxInnerWidth, kUpDown));
  }
  console.locate(kBoxTop + 3, kBoxLeft);
  console.printLine(edgeLine(kUpRight, kAcross, kBoxInnerWidth, kUpLeft));
}

void markKeys(const KeyboardPainter& painter, std::string_view characters) {
  Console& console = painter.console;
  console.setColour(kBlinkingBlack, kWhite, kBlue);
  for (char character : characters) {
    int code = static_cast<unsigned char>(character);
    // The space, code 32, lies just below the table's first code, 33, so it has to be caught
    // before the range test, which silently skips what the table does not hold.
    if (character == ' ') {
      drawSpaceBar(console);
    } else if (character == kEnter) {
      drawEnterKey(console);
    } else if (code >= kFirstKeyCode && code <= kLastKeyCode) {
      KeyPlace place = keyPlace(painter.keyTable, code);
      drawKey(console, place.row, place.column);
      // Only a shift value of 1 draws a Shift key; 2 means that none is ever shown.
      if (place.shift == 1) pairsWithLeftShift(place) ? drawLeftShift(console) : drawRightShift(console);
    }
  }
  console.setColour(painter.settings.textColour(), kWhite, kBlue);
}

}  // namespace quarvento
