#include "terminal/terminal_charset.h"

#include <gtest/gtest.h>

#include "console/cp437.h"

namespace quarvento {
namespace {

TEST(TerminalCharset, FollowsTheLocalesCodeset) {
  EXPECT_EQ(charsetFromCodeset("UTF-8"), TerminalCharset::utf8);
  EXPECT_EQ(charsetFromCodeset("ISO-8859-1"), TerminalCharset::latin1);
  EXPECT_EQ(charsetFromCodeset("iso88591"), TerminalCharset::latin1);
  EXPECT_EQ(charsetFromCodeset("ISO-8859-15"), TerminalCharset::latin9);
  EXPECT_EQ(charsetFromCodeset("ANSI_X3.4-1968"), TerminalCharset::utf8);
}

std::string encoded(std::string_view cp437Text, TerminalCharset charset) {
  std::string out;
  for (unsigned char code : cp437Text) appendInCharset(out, cp437::toUnicode(code), charset);
  return out;
}

// What a pupil reads on a Latin-1 terminal: the accented letters as they are, the
// keyboard picture's frame in plain lines.
TEST(TerminalCharset, WritesTheScreenInTheTerminalsCharset) {
  std::string text = "per\x95 \xda\xc4\xbf\xb3\xdb";  // però ┌─┐│█
  EXPECT_EQ(encoded(text, TerminalCharset::utf8), "però ┌─┐│█");
  EXPECT_EQ(encoded(text, TerminalCharset::latin1), "per\xf2 +-+|#");
  EXPECT_EQ(encoded("\x8a\x85", TerminalCharset::latin9), "\xe8\xe0");
}

}  // namespace
}  // namespace quarvento
