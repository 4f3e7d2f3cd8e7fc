#pragma once
// The register's table on a terminal, a screenful at a time: the heading stays at the top,
// Space and PgDn turn a page, b and PgUp go back one, the arrows and Enter move one row,
// q or Esc ends. The terminal is given back as it was, however it ends.

#include <string>
#include <vector>

namespace quarvento {

// Whether standard input and output are both a terminal, so that paging makes sense, and
// the lines are more than the terminal shows at once.
bool needsPaging(std::size_t lineCount);

// 0 when the reader ended it, else the signal that did (SIGTERM, SIGHUP).
int pageOnTerminal(const std::vector<std::string>& heading, const std::vector<std::string>& body);

}  // namespace quarvento
