/*
 * Copies a terminfo entry's strings, numbers and flags into plain values, then builds from them
 * the bytes for cursor moves, erases and repeats. loadTerminalCapabilities fills the fields that
 * the other methods read. A missing capability becomes an empty string, which the helpers turn
 * into an empty result or a candidate that is passed over. Parametrised strings are kept as forms
 * and expanded by tiparm at each call.
 */
#include "terminal/terminal_capabilities.h"

#include <cstring>
#include <string_view>

// term.h defines a macro for every capability name (lines, columns, bell...): it stays in
// this file alone.
#include <curses.h>
#include <term.h>

namespace quarvento {
namespace {

// tigetstr gives null for an absent capability and the pointer -1 for a name that is no string
// capability; neither may be dereferenced.
bool present(const char* value) { return value != nullptr && value != reinterpret_cast<char*>(-1); }

// A capability without its padding marks ($<5>): the terminals this runs on need none.
std::string withoutPadding(const char* value) {
  std::string text;
  if (!present(value)) return text;
  for (const char* c = value; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = std::strchr(c, '>');
      if (end != nullptr) {
        // Lands on the '>', which the loop's own increment then skips; a "$<" that is never closed
        // is copied as it stands.
        c = end;
        continue;
      }
    }
    text += *c;
  }
  return text;
}

std::string capability(const char* name) { return withoutPadding(tigetstr(name)); }

std::string withColour(const std::string& form, int colour) {
  if (form.empty()) return {};
  return withoutPadding(tiparm(form.c_str(), colour));
}

std::string withCount(const std::string& form, int count) {
  if (form.empty()) return {};
  return withoutPadding(tiparm(form.c_str(), count));
}

// An empty candidate would win on length, so `usable` must rule out missing capabilities; on a tie
// the earlier choice stays.
void keepShorter(std::string& best, const std::string& candidate, bool usable) {
  if (usable && candidate.size() < best.size()) best = candidate;
}

}  // namespace

std::string TerminalCapabilities::erase(int cells) const {
  if (!backColourErase || eraseCells.empty()) return {};
  return withCount(eraseCells, cells);
}

std::string TerminalCapabilities::moveTo(int row, int column) const {
  return withoutPadding(tiparm(cursorAddress.c_str(), row, column));
}

std::string TerminalCapabilities::moveTo(int row, int column, int fromRow, int fromColumn) const {
  std::string best = moveTo(row, column);
  std::string across;  // within the row
  int step = column - fromColumn;
  if (step != 0) {
    // Starting from the full address marks the axis as having no shorter way yet. From column 12
    // to 10, step is -2, and two one-byte cursorLeftOne strings beat a longer address.
    across = best;
    if (step < 0 && !cursorLeftOne.empty() && -step <= 4) {
      std::string lefts;
      for (int i = 0; i < -step; ++i) lefts += cursorLeftOne;
      keepShorter(across, lefts, true);
    }
    keepShorter(across, withCount(cursorLeft, -step), step < 0 && !cursorLeft.empty());
    keepShorter(across, withCount(cursorRight, step), step > 0 && !cursorRight.empty());
    keepShorter(across, withCount(columnAddress, column), !columnAddress.empty());
    keepShorter(across, cursorRightOne, step == 1 && !cursorRightOne.empty());
  }
  int rows = row - fromRow;
  std::string down;  // to the row, in the same column
  if (rows != 0) {
    down = best;
    keepShorter(down, withCount(cursorDown, rows), rows > 0 && !cursorDown.empty());
    keepShorter(down, withCount(cursorUp, -rows), rows < 0 && !cursorUp.empty());
    keepShorter(down, withCount(rowAddress, row), !rowAddress.empty());
    keepShorter(down, cursorUpOne, rows == -1 && !cursorUpOne.empty());
    keepShorter(down, cursorDownOne, rows == 1 && !cursorDownOne.empty());
  }
  // An axis still equal to `best` is a full address already, so joining it gains nothing. The
  // vertical move keeps the column, so `across` still holds after it. With no move on either axis
  // both are empty, and so is the result.
  if (down != best && across != best) keepShorter(best, down + across, true);
  return best;
}

std::string TerminalCapabilities::repeatGlyph(int total) const {
  if (repeatForm.empty() || total < 2) return {};
  // The 0 fills the unused character parameter, so that `total` stays the second one.
  return withoutPadding(tiparm(repeatForm.c_str(), 0, total));
}

std::optional<TerminalCapabilities> loadTerminalCapabilities(int fd) {
  int status = 0;
  // With a status pointer given, setupterm returns an error instead of printing a message and
  // ending the program.
  if (setupterm(nullptr, fd, &status) != OK) return std::nullopt;
  TerminalCapabilities caps;
  caps.cursorAddress = capability("cup");
  caps.cursorLeftOne = capability("cub1");
  caps.cursorLeft = capability("cub");
  caps.cursorRight = capability("cuf");
  caps.cursorUp = capability("cuu");
  caps.cursorDown = capability("cud");
  caps.cursorUpOne = capability("cuu1");
  caps.cursorRightOne = capability("cuf1");
  // A line feed the terminal's output modes may turn into a carriage return too.
  if (std::string down = capability("cud1"); down != "\n") caps.cursorDownOne = down;
  // The literals are split because "\x1b7" would be read as one longer hex escape.
  if (capability("sc") == "\x1b" "7" && capability("rc") == "\x1b" "8") {
    caps.savePlaceAndLook = "\x1b" "7";
    caps.restorePlaceAndLook = "\x1b" "8";
  }
  // The character itself is written by the caller: the form prints it as one byte.
  constexpr std::string_view kCharacterFirst = "%p1%c";
  if (std::string repeat = capability("rep"); repeat.starts_with(kCharacterFirst))
    caps.repeatForm = repeat.substr(kCharacterFirst.size());
  caps.columnAddress = capability("hpa");
  caps.rowAddress = capability("vpa");
  caps.enterScreen = capability("smcup");
  caps.leaveScreen = capability("rmcup");
  caps.hideCursor = capability("civis");
  caps.showCursor = capability("cnorm");
  caps.resetAttributes = capability("sgr0");
  caps.clearScreen = capability("clear");
  caps.bold = capability("bold");
  caps.blink = capability("blink");
  caps.reverse = capability("rev");
  caps.colours = std::max(tigetnum("colors"), 0);
  std::string setForeground = capability("setaf"), setBackground = capability("setab");
  // A 256-colour terminal fills entries 0 to 15; an 8-colour one leaves 8 to 15 empty.
  for (int colour = 0; colour < std::min(caps.colours, 16); ++colour) {
    caps.foreground[colour] = withColour(setForeground, colour);
    caps.background[colour] = withColour(setBackground, colour);
  }
  caps.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  caps.backColourErase = tigetflag("bce") > 0;
  caps.eraseCells = capability("ech");
  // Everything needed has been copied into strings by now, so the entry can be freed.
  del_curterm(cur_term);
  if (caps.cursorAddress.empty() || caps.clearScreen.empty()) return std::nullopt;
  return caps;
}

}  // namespace quarvento
