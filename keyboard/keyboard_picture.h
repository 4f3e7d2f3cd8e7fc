#pragma once
// The schematic Italian keyboard drawn with box characters, and the text areas around it:
// rows 1-6 above the picture, 7-18 the picture, 20-24 below it.

#include <string>

#include "session/program_state.h"

namespace quarvento {

// Code-page-437 box glyphs, for the picture and the boxes drawn around it.
namespace box {
inline constexpr char kDownRight = '\xC9';        // ╔
inline constexpr char kDownLeft = '\xBB';         // ╗
inline constexpr char kUpRight = '\xC8';          // ╚
inline constexpr char kUpLeft = '\xBC';           // ╝
inline constexpr char kAcross = '\xCD';           // ═
inline constexpr char kUpDown = '\xBA';           // ║
inline constexpr char kAcrossSingleDown = '\xD1';  // ╤
inline constexpr char kAcrossSingleUp = '\xCF';    // ╧
}  // namespace box

// One edge of a box: `left`, `innerWidth` times `middle`, `right`.
std::string edgeLine(char left, char middle, int innerWidth, char right);

// What drawing the picture needs beyond the screen: where each key sits, the pupil's text
// colour, and the variant (the speech variant keeps the frame and the box in blue).
struct KeyboardPainter {
  Console& console;
  const KeyTable& keyTable;
  const Settings& settings;
  bool speech;
};

KeyboardPainter keyboardPainter(const ProgramState& state);

// Key caps and the text areas, in the colour in force.
void drawKey(Console& console, int row, int column);
void drawSpaceBar(Console& console);
void drawLeftShift(Console& console);
void drawRightShift(Console& console);
void drawEnterKey(Console& console);
void clearTopRows(Console& console);
void clearBottomRows(Console& console);

void drawKeys(const KeyboardPainter& painter);
void drawKeyboardFrame(const KeyboardPainter& painter);
// The picture with the keys of the lesson marked.
void drawLessonKeyboard(const KeyboardPainter& painter, int lesson);
void highlightKey(const KeyboardPainter& painter, int row, int column);
void highlightLeftShift(const KeyboardPainter& painter);
void highlightRightShift(const KeyboardPainter& painter);
void drawMessageBox(const KeyboardPainter& painter);

// The keys of `characters` (code page 437) drawn blinking over the picture, a shifted one
// with its Shift; the space bar and the Enter too.
void markKeys(const KeyboardPainter& painter, std::string_view characters);
// The last column inside the message box: answers typed in it stop there.
inline constexpr int kMessageBoxLastInnerColumn = 38;

}  // namespace quarvento
