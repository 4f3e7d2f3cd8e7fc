#pragma once
// What the terminal named by TERM understands, read once from the terminfo database through
// ncursesw's terminfo layer, as plain byte strings the terminal device sends itself.

#include <array>
#include <optional>
#include <string>

namespace quarvento {

struct TerminalCapabilities {
  std::string enterScreen;      // to the alternate screen
  std::string leaveScreen;      // back to the main screen
  std::string hideCursor;
  std::string showCursor;
  std::string resetAttributes;  // plain text in the terminal's own colours
  std::string clearScreen;      // also puts the cursor at the top left
  std::string bold;
  std::string blink;
  std::string reverse;
  std::array<std::string, 16> foreground{};  // by ANSI colour number; empty when missing
  std::array<std::string, 16> background{};
  int colours = 0;
  bool backColourErase = false;  // a clear or an erase leaves the current background
  std::string eraseCells;        // parametrised: blanks cells from the cursor, which stays
  bool lastCellScrolls = false;  // writing the bottom-right cell scrolls the screen
  std::string cursorAddress;     // the parametrised form
  // Relative and single-axis moves, parametrised, each empty when missing: shorter than a
  // full address for the small steps from one changed cell to the next.
  std::string cursorLeftOne;     // one column left (often a backspace)
  std::string cursorLeft, cursorRight, cursorUp, cursorDown, columnAddress, rowAddress;
  std::string cursorUpOne, cursorRightOne, cursorDownOne;  // the one-step forms, often shorter
  // DEC's save and restore of the cursor, which bring back its colours and attributes too;
  // both empty unless the terminal has exactly those.
  std::string savePlaceAndLook, restorePlaceAndLook;
  std::string repeatForm;  // what follows a character to repeat it, parametrised; empty when missing

  // The bytes after a glyph that make `total` of it in all; empty when the terminal cannot.
  std::string repeatGlyph(int total) const;

  // Blanks `cells` cells from the cursor in the current background, the cursor staying;
  // empty where the terminal cannot.
  std::string erase(int cells) const;
  // Moves the cursor to a 0-based row and column.
  std::string moveTo(int row, int column) const;
  // The shortest sequence that moves it there from a known place.
  std::string moveTo(int row, int column, int fromRow, int fromColumn) const;
};

// The capabilities of TERM for the terminal on `fd`; nothing when the database does not
// know it or the terminal cannot place its cursor.
std::optional<TerminalCapabilities> loadTerminalCapabilities(int fd);

}  // namespace quarvento
