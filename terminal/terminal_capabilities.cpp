#include "terminal/terminal_capabilities.h"

#include <cstring>

// term.h defines a macro for every capability name (lines, columns, bell...): it stays in
// this file alone.
#include <curses.h>
#include <term.h>

namespace quarvento {
namespace {

bool present(const char* value) { return value != nullptr && value != reinterpret_cast<char*>(-1); }

// A capability without its padding marks ($<5>): the terminals this runs on need none.
std::string withoutPadding(const char* value) {
  std::string text;
  if (!present(value)) return text;
  for (const char* c = value; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = std::strchr(c, '>');
      if (end != nullptr) {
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

}  // namespace

std::string TerminalCapabilities::moveTo(int row, int column) const {
  return withoutPadding(tiparm(cursorAddress.c_str(), row, column));
}

std::optional<TerminalCapabilities> loadTerminalCapabilities(int fd) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK) return std::nullopt;
  TerminalCapabilities caps;
  caps.cursorAddress = capability("cup");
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
  for (int colour = 0; colour < std::min(caps.colours, 16); ++colour) {
    caps.foreground[colour] = withColour(setForeground, colour);
    caps.background[colour] = withColour(setBackground, colour);
  }
  caps.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  del_curterm(cur_term);
  if (caps.cursorAddress.empty() || caps.clearScreen.empty()) return std::nullopt;
  return caps;
}

}  // namespace quarvento
