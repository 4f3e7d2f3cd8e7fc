/*
 * Feeds scripted keys to the console and checks what its reading, waiting and pausing calls return
 * and when. Time is simulated: elapse() moves the moment at which the next scripted key arrives,
 * while the console's clock advances only as the program waits, so a test scripts its keys first
 * and then makes the call. Keys not yet taken stay queued in order for later calls. The blinking
 * tests build their own Console on a device that records waits and shown screens.
 */
#include <gtest/gtest.h>

#include "tests/support/headless_program.h"
#include "tests/support/memory_storage.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;

TEST(ConsoleKeyboard, ReadKeyGivesNothingOrOneKey) {
  HeadlessProgram p;
  p.device.elapse(0.03);  // a poll waits 20 ms
  p.device.type("a");
  p.device.press(scanKey(scan::kUp));
  // The first poll covers 0 to 20 ms and finds nothing; the second reaches the key due at 30 ms.
  // The arrow key, due at the same moment, is then already waiting.
  EXPECT_EQ(p.console.readKey(), Key());
  EXPECT_EQ(p.console.readKey(), Key('a'));
  EXPECT_EQ(p.console.readKey(), scanKey(scan::kUp));
}

TEST(ConsoleKeyboard, InputLineShowsPromptEchoesAndRemovesOuterBlanks) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(9, 6);
  p.device.type("  Marxo");
  p.device.press(kBackspace);
  p.device.type("a  \r");
  EXPECT_EQ(p.console.inputLine("Come ti chiami"), "Marxa");
  // Of the three blanks after the question mark, one belongs to the prompt and two were typed: the
  // echo keeps what the returned text loses.
  EXPECT_EQ(p.line(9), "     Come ti chiami?   Marxa");
  EXPECT_EQ(p.console.cursorRow(), 10);
}

TEST(ConsoleKeyboard, BackspaceOnAnEmptyLineAndSpecialKeysDoNothing) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(1, 1);
  p.device.press(kBackspace);
  p.device.press(scanKey(scan::kLeft));
  p.device.press(kEscape);
  p.device.type("ok\r");
  // The question mark and its blank appear even for an empty prompt, and neither the arrow nor
  // Escape ends or alters the entry.
  EXPECT_EQ(p.console.inputLine(""), "ok");
  EXPECT_EQ(p.line(1), "? ok");
}

TEST(ConsoleKeyboard, TypedLineKeepsBlanksAndHasNoPrompt) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.locate(8, 1);
  p.device.type(" a, b \r");
  EXPECT_EQ(p.console.readTypedLine(), " a, b ");
  // The typed last blank is missing here only because line() drops the blanks at the end of a row;
  // the returned text above has it.
  EXPECT_EQ(p.line(8), " a, b");
}

TEST(ConsoleKeyboard, PauseEndsAtAKeyWhichStaysWaiting) {
  HeadlessProgram p;
  p.device.setClock(100);
  p.device.elapse(0.5);
  p.device.type("x");
  p.console.pauseSeconds(3);
  // The pause ends at the key, 100.5, and not at 103; it must leave the key queued for readKey.
  EXPECT_DOUBLE_EQ(p.console.clockSeconds(), 100.5);
  EXPECT_EQ(p.console.readKey(), Key('x'));
}

TEST(ConsoleKeyboard, AKeyKeepsTheTimeItWasTypedWhenReadLater) {
  HeadlessProgram p;
  double start = p.console.steadySeconds();
  p.device.elapse(0.5);
  p.device.type("x");
  p.console.sleepSeconds(2);  // typed during the sleep: it waits
  EXPECT_DOUBLE_EQ(p.console.steadySeconds(), start + 2);
  EXPECT_EQ(p.console.readKey(), Key('x'));
  EXPECT_DOUBLE_EQ(p.console.lastKeySeconds(), start + 0.5);
}

// Counts the waits, and which blink phase every screen shown was in.
class WaitCountingDevice : public HeadlessDevice {
 public:
  DeviceEvent waitForEvent(double deadline) override {
    ++waits;
    return HeadlessDevice::waitForEvent(deadline);
  }
  void show(const Screen& screen) override {
    HeadlessDevice::show(screen);
    // Taken at the moment of showing, so the times can be compared with the 250 ms steps.
    phases.push_back({steadySeconds(), screen.blinkHidden});
  }
  int waits = 0;
  std::vector<std::pair<double, bool>> phases;
};

// A screen waiting for a key sleeps until it comes; only blinking cells, where the console
// animates them, wake it: at every phase of 250 ms, each phase shown once.
TEST(ConsoleKeyboard, AWaitForAKeyWakesOnlyToBlink) {
  for (bool blinking : {false, true}) {
    WaitCountingDevice device;
    device.setBlinksByRedraw(true);
    MemoryStorage files;
    Console console(device, device, files);
    // Adding 16 to a foreground makes it blink; 14 alone is the same colour, steady.
    console.setColour(blinking ? 16 + 14 : 14, 1);
    console.print("BLINK");
    double start = device.steadySeconds();
    // The key comes at 2.1 s, after the phases at 0, 0.25 and so on to 2.0: nine in all, the tenth
    // being due only at 2.25.
    device.elapse(2.1);
    device.type("q");
    EXPECT_EQ(console.awaitKey(), Key('q'));
    if (!blinking) {
      EXPECT_LE(device.waits, 2);  // a look, then one sleep
      EXPECT_EQ(device.phases.size(), 1u);
      continue;
    }
    EXPECT_LE(device.waits, 2 + 9);
    ASSERT_EQ(device.phases.size(), 9u);
    for (std::size_t i = 0; i < device.phases.size(); ++i) {
      EXPECT_NEAR(device.phases[i].first - start, 0.25 * static_cast<double>(i), 1e-9) << i;
      // The first phase shows the cells, so the odd ones, from 0.25 s on, hide them.
      EXPECT_EQ(device.phases[i].second, i % 2 == 1) << i;
    }
  }
}

// At rest nothing animates: 30 s without a key or a change, the blinking cells stay lit and
// nothing wakes the wait any more; the next key brings the blinking back.
TEST(ConsoleKeyboard, BlinkingRestsAfterHalfAMinuteWithoutKeysAndComesBackWithOne) {
  WaitCountingDevice device;
  device.setBlinksByRedraw(true);
  MemoryStorage files;
  Console console(device, device, files);
  console.setColour(16 + 14, 1);
  console.print("BLINK");
  double start = device.steadySeconds();
  device.elapse(600);
  device.type("q");
  EXPECT_EQ(console.awaitKey(), Key('q'));
  ASSERT_FALSE(device.phases.empty());
  EXPECT_LE(device.phases.back().first - start, 30.25) << "no phase after the rest began";
  EXPECT_FALSE(device.phases.back().second) << "at rest the blinking cells show";
  // Four phases a second for 30 s make 120 waits, with four to spare. Blinking through the whole
  // 600 s would need about 2400.
  EXPECT_LE(device.waits, 2 + 30 * 4 + 2);

  std::size_t before = device.phases.size();
  device.elapse(1.1);
  device.type("x");
  EXPECT_EQ(console.awaitKey(), Key('x'));
  // The 1.1 s before the second key hold four steps of 250 ms.
  EXPECT_GE(device.phases.size(), before + 4) << "blinking again after the key";
}

TEST(ConsoleKeyboard, AChoiceIgnoresOtherKeysAndTakesALetterInEitherCase) {
  HeadlessProgram p;
  p.device.type("xS");
  p.device.press(scanKey(scan::kF1));
  p.device.type("n");
  p.device.press(kEscape);
  p.device.type("q");
  // Passes over x, S and F1, then returns the key as listed, N, though n was typed. The Escape and
  // q behind it must stay queued for the next two calls.
  EXPECT_EQ(p.console.awaitChoice({'N', kEscape}), Key('N'));
  EXPECT_EQ(p.console.awaitChoice({'N', kEscape}), Key(kEscape));
  EXPECT_EQ(p.console.readKey(), Key('q'));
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
  // Exact equality is meant: the same seed must start the same sequence again, however many
  // numbers were drawn in between.
  EXPECT_EQ(p.console.randomUnit(), first);
}

}  // namespace
}  // namespace quarvento
