/*
 * Turns the grid of cells into text, row by row, and looks for blinking cells within the current
 * width.
 */
#include "console/screen.h"

#include "console/cp437.h"

namespace quarvento {

std::string Screen::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= width; ++column) text += static_cast<char>(at(row, column).code);
  return text;
}

bool Screen::hasBlinkingCells() const {
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= width; ++column)
      if (at(row, column).blinks()) return true;
  return false;
}

std::string Screen::toText() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    std::string line = cp437::toUtf8(rowText(row));
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line goes.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace quarvento
