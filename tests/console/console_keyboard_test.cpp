#include <gtest/gtest.h>

#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;

TEST(ConsoleKeyboard, ReadKeyGivesNothingOrOneKey) {
  HeadlessProgram p;
  p.device.elapse(0.03);  // a poll waits 20 ms
  p.device.type("a");
  p.device.press(scanKey(scan::kUp));
  EXPECT_EQ(p.console.readKey(), "");
  EXPECT_EQ(p.console.readKey(), "a");
  EXPECT_EQ(p.console.readKey(), std::string("\0\x48", 2));
}

TEST(ConsoleKeyboard, InputLineShowsPromptEchoesAndRemovesOuterBlanks) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(9, 6);
  p.device.type("  Marxo");
  p.device.press("\b");
  p.device.type("a  \r");
  EXPECT_EQ(p.console.inputLine("Come ti chiami"), "Marxa");
  EXPECT_EQ(p.line(9), "     Come ti chiami?   Marxa");
  EXPECT_EQ(p.console.cursorRow(), 10);
}

TEST(ConsoleKeyboard, BackspaceOnAnEmptyLineAndSpecialKeysDoNothing) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(1, 1);
  p.device.press("\b");
  p.device.press(scanKey(scan::kLeft));
  p.device.press("\x1b");
  p.device.type("ok\r");
  EXPECT_EQ(p.console.inputLine(""), "ok");
  EXPECT_EQ(p.line(1), "? ok");
}

TEST(ConsoleKeyboard, TypedLineKeepsBlanksAndHasNoPrompt) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(8, 1);
  p.device.type(" a, b \r");
  EXPECT_EQ(p.console.readTypedLine(), " a, b ");
  EXPECT_EQ(p.line(8), " a, b");
}

TEST(ConsoleKeyboard, PauseEndsAtAKeyWhichStaysWaiting) {
  HeadlessProgram p;
  p.device.setClock(100);
  p.device.elapse(0.5);
  p.device.type("x");
  p.console.pauseSeconds(3);
  EXPECT_DOUBLE_EQ(p.console.clockSeconds(), 100.5);
  EXPECT_EQ(p.console.readKey(), "x");
}

TEST(ConsoleKeyboard, PauseWithoutKeyLastsItsTime) {
  HeadlessProgram p;
  p.device.setClock(100);
  p.console.pauseSeconds(2);
  EXPECT_DOUBLE_EQ(p.console.clockSeconds(), 102);
}

TEST(ConsoleKeyboard, RandomUnitRepeatsForTheSameSeedAndStaysBelowOne) {
  HeadlessProgram p;
  p.console.randomize(1234.5);
  double first = p.console.randomUnit();
  for (int i = 0; i < 10000; ++i) {
    double r = p.console.randomUnit();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
  }
  p.console.randomize(1234.5);
  EXPECT_EQ(p.console.randomUnit(), first);
}

}  // namespace
}  // namespace quarvento
