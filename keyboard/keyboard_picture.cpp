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
static_assert(kBoxLeft + kBoxInnerWidth == kMessageBoxLastInnerColumn);

constexpr int kAreaWidth = 40;
constexpr int kTopAreaFirst = 1, kTopAreaLast = 6;
constexpr int kBottomAreaFirst = 20, kBottomAreaLast = 24;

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

constexpr EnterPiece kEnterPieces[] = {{10, 32, "\xC9\xCD\xBB"},
                                       {11, 32, "\xC8\xBB\xBA"},
                                       {12, 33, "\xBA\xBA"},
                                       {13, 33, "\xC8\xBC"}};

void drawCap(ProgramState& state, const KeyCap& cap) {
  Console& console = state.session.console;
  console.locate(cap.row, cap.column, false);
  console.printLine(edgeLine(kDownRight, kAcross, cap.width - 2, kDownLeft));
  console.locate(cap.row + 1, cap.column, false);
  console.printLine(edgeLine(kUpRight, kAcross, cap.width - 2, kUpLeft));
}

void drawSolidCap(ProgramState& state, const KeyCap& cap) {
  Console& console = state.session.console;
  console.setColour(kBlack, kWhite, kBlue);
  console.locate(cap.row, cap.column, false);
  console.printLine(std::string(cap.width, kLowerHalf));
  console.locate(cap.row + 1, cap.column, false);
  console.printLine(std::string(cap.width, kUpperHalf));
  console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
}

void clearRows(ProgramState& state, int first, int last) {
  for (int row = first; row <= last; ++row) {
    state.session.console.locate(row, 1);
    state.session.console.print(std::string(kAreaWidth, ' '));
  }
}

void drawKeysOf(ProgramState& state, std::string_view characters) {
  for (char character : characters) {
    KeyPlace place = keyPlace(state.session.keyTable, static_cast<unsigned char>(character));
    drawKey(state, place.row, place.column);
  }
}

void markShiftLessonKey(ProgramState& state, int lesson) {
  state.session.console.setColour(kBlinkingBlack, kWhite, kBlue);
  if (lesson == kEnterLesson) drawEnterKey(state);
  if (lesson == kLeftShiftLesson) drawLeftShift(state);
  if (lesson == kRightShiftLesson) drawRightShift(state);
  state.session.console.setColour(kBlue, kWhite, kBlue);
}

void markLetterLessonKeys(ProgramState& state, int lesson) {
  bool firstLesson = lesson == 1;
  state.session.console.setColour(firstLesson ? kBlinkingBlack : kBlack, kWhite, kBlue);
  drawKeysOf(state, knownKeys(lesson));
  if (!firstLesson) {
    state.session.console.setColour(kBlinkingBlack, kWhite, kBlue);
    drawKeysOf(state, newKey(lesson));
  }
  state.session.console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
}

}  // namespace

std::string edgeLine(char left, char middle, int innerWidth, char right) {
  return left + std::string(innerWidth, middle) + right;
}

void drawKey(ProgramState& state, int row, int column) { drawCap(state, {row, column, 2}); }

void drawSpaceBar(ProgramState& state) { drawCap(state, kSpaceBar); }

void drawLeftShift(ProgramState& state) { drawCap(state, kLeftShift); }

void drawRightShift(ProgramState& state) { drawCap(state, kRightShift); }

void drawEnterKey(ProgramState& state) {
  for (const EnterPiece& piece : kEnterPieces) {
    state.session.console.locate(piece.row, piece.column, false);
    state.session.console.printLine(piece.glyphs);
  }
}

void drawKeys(ProgramState& state) {
  for (int entry = 0; entry < kDrawnEntries; ++entry) {
    const KeyPlace& place = state.session.keyTable[entry];
    drawKey(state, place.row, place.column);
  }
  drawSpaceBar(state);
  drawLeftShift(state);
  drawRightShift(state);
  drawEnterKey(state);
  for (const KeyCap& cap : kBlankKeys) drawCap(state, cap);
}

void drawKeyboardFrame(ProgramState& state) {
  Console& console = state.session.console;
  if (state.session.speech())
    console.setColour(kBlue, kWhite, kBlue);
  else
    console.setColour(kWhite, kRed, kBlue);
  console.locate(kFrameTop, kFrameLeft);
  console.printLine(edgeLine(kDownRight, kAcross, kFrameInnerWidth, kDownLeft));
  for (int row = kFrameTop + 1; row < kFrameBottom; ++row) {
    console.locate(row, kFrameLeft);
    console.printLine(std::string(1, kUpDown));
    console.locate(row, kFrameLeft + kFrameInnerWidth + 1);
    console.printLine(std::string(1, kUpDown));
  }
  console.locate(kFrameBottom, kFrameLeft);
  console.printLine(edgeLine(kUpRight, kAcross, kFrameInnerWidth, kUpLeft));
  if (state.session.speech())
    console.setColour(kBlue, kWhite, kBlue);
  else
    console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
}

void drawLessonKeyboard(ProgramState& state) {
  drawKeys(state);
  drawKeyboardFrame(state);
  if (state.pupil.lessonNumber > kLastLetterLesson)
    markShiftLessonKey(state, state.pupil.lessonNumber);
  else
    markLetterLessonKeys(state, state.pupil.lessonNumber);
}

void highlightKey(ProgramState& state, int row, int column) {
  drawSolidCap(state, {row, column, 2});
}

void highlightLeftShift(ProgramState& state) { drawSolidCap(state, kLeftShift); }

void highlightRightShift(ProgramState& state) { drawSolidCap(state, kRightShift); }

void clearTopRows(ProgramState& state) { clearRows(state, kTopAreaFirst, kTopAreaLast); }

void clearBottomRows(ProgramState& state) { clearRows(state, kBottomAreaFirst, kBottomAreaLast); }

void drawMessageBox(ProgramState& state) {
  Console& console = state.session.console;
  // The reader reads whole rows: what the box leaves uncovered beside it would be read
  // with the question.
  if (state.session.speech()) {
    console.setColour(kBlue, kWhite, kBlue);
    clearRows(state, kBoxTop, kBoxTop + 3);
  } else
    console.setColour(kWhite, state.pupil.settings.textColour(), kBlue);
  console.locate(kBoxTop, kBoxLeft);
  console.printLine(edgeLine(kDownRight, kAcross, kBoxInnerWidth, kDownLeft));
  for (int row = kBoxTop + 1; row <= kBoxTop + 2; ++row) {
    console.locate(row, kBoxLeft);
    console.printLine(edgeLine(kUpDown, ' ', kBoxInnerWidth, kUpDown));
  }
  console.locate(kBoxTop + 3, kBoxLeft);
  console.printLine(edgeLine(kUpRight, kAcross, kBoxInnerWidth, kUpLeft));
}

void markKeys(ProgramState& state, std::string_view characters) {
  state.session.console.setColour(kBlinkingBlack, kWhite, kBlue);
  for (char character : characters) {
    int code = static_cast<unsigned char>(character);
    if (character == ' ') {
      drawSpaceBar(state);
    } else if (character == kEnter) {
      drawEnterKey(state);
    } else if (code >= kFirstKeyCode && code <= kLastKeyCode) {
      KeyPlace place = keyPlace(state.session.keyTable, code);
      drawKey(state, place.row, place.column);
      if (place.shift == 1) pairsWithLeftShift(place) ? drawLeftShift(state) : drawRightShift(state);
    }
  }
  state.session.console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
}

}  // namespace quarvento
