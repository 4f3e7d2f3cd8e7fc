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

void drawKey(ProgramState& state, int row, int column);
void drawSpaceBar(ProgramState& state);
void drawLeftShift(ProgramState& state);
void drawRightShift(ProgramState& state);
void drawEnterKey(ProgramState& state);
void drawKeys(ProgramState& state);
void drawKeyboardFrame(ProgramState& state);
void drawLessonKeyboard(ProgramState& state);
void highlightKey(ProgramState& state, int row, int column);
void highlightLeftShift(ProgramState& state);
void highlightRightShift(ProgramState& state);
void clearTopRows(ProgramState& state);
void clearBottomRows(ProgramState& state);
void drawMessageBox(ProgramState& state);

// The keys of `characters` (code page 437) drawn blinking over the picture, a shifted one
// with its Shift; the space bar and the Enter too.
void markKeys(ProgramState& state, std::string_view characters);
// The last column inside the message box: answers typed in it stop there.
inline constexpr int kMessageBoxLastInnerColumn = 38;

}  // namespace quarvento
