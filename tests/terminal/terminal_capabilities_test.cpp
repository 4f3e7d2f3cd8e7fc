// The cursor's moves from one changed cell to the next: the shortest the terminal knows,
// so that a key's change costs few bytes on a slow line.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "terminal/terminal_capabilities.h"

namespace quarvento {
namespace {

std::optional<TerminalCapabilities> xtermCapabilities() {
  setenv("TERM", "xterm-256color", 1);
  int fd = open("/dev/null", O_RDWR);
  std::optional<TerminalCapabilities> caps = loadTerminalCapabilities(fd);
  close(fd);
  return caps;
}

TEST(TerminalCapabilities, TheShortestMoveFromAKnownPlace) {
  std::optional<TerminalCapabilities> caps = xtermCapabilities();
  ASSERT_TRUE(caps) << "no terminfo entry for xterm-256color";
  const struct {
    int row, column, fromRow, fromColumn;
    std::string sent;
  } cases[] = {
      {11, 28, 11, 30, "\b\b"},            // back over the two cells just drawn
      {11, 32, 11, 30, "\x1b[2C"},         // on past two
      {12, 28, 11, 30, "\x1b[1B\b\b"},     // the row below a key's top
      {10, 30, 11, 30, "\x1b[A"},          // the row above, same column: the one-step form
      {2, 39, 12, 34, "\x1b[3;40H"},       // far: the full address
      {11, 5, 11, 30, "\x1b[6G"},          // far back on the row: the column alone
  };
  for (const auto& c : cases)
    EXPECT_EQ(caps->moveTo(c.row, c.column, c.fromRow, c.fromColumn), c.sent)
        << c.fromRow << "," << c.fromColumn << " to " << c.row << "," << c.column;
  EXPECT_EQ(caps->moveTo(2, 39), "\x1b[3;40H");
}

}  // namespace
}  // namespace quarvento
