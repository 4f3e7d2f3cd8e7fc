#include <gtest/gtest.h>

#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;

constexpr double kErrorToneHz = 130.81;  // "O1L4C"

TEST(ConsoleSound, ForegroundStringReturnsWhenItHasSounded) {
  HeadlessProgram p;
  double start = p.console.clockSeconds();
  p.console.playTune("O1L4C");
  ASSERT_EQ(p.device.played().size(), 1u);
  EXPECT_NEAR(p.device.played()[0].note.frequencyHz, kErrorToneHz, 0.5);
  EXPECT_DOUBLE_EQ(p.device.played()[0].startSeconds, start);
  EXPECT_NEAR(p.console.clockSeconds() - start, 0.5, 1e-9);
}

TEST(ConsoleSound, KeysTypedDuringAForegroundStringStayWaiting) {
  HeadlessProgram p;
  p.device.type("x");
  p.console.playTune("L1 C");
  EXPECT_EQ(p.console.readKey(), Key('x'));
}

TEST(ConsoleSound, BackgroundStringsReturnAtOnceAndLaterSoundsQueueBehindThem) {
  HeadlessProgram p;
  double start = p.console.clockSeconds();
  p.console.playTune("T120 MB L4 CDE");  // 1.5 s in the background
  EXPECT_DOUBLE_EQ(p.console.clockSeconds(), start);

  p.console.playTune("O1L4C");  // the error tone, still in the background mode left behind
  p.console.beep();
  EXPECT_DOUBLE_EQ(p.console.clockSeconds(), start);
  const auto& played = p.device.played();
  ASSERT_EQ(played.size(), 5u);
  EXPECT_NEAR(played[3].note.frequencyHz, kErrorToneHz, 0.5);
  EXPECT_DOUBLE_EQ(played[3].startSeconds, start + 1.5);
  EXPECT_DOUBLE_EQ(played[4].startSeconds, start + 2.0);

  // Back in the foreground the program waits for everything queued, the beep included.
  p.console.playTune("MF C");
  EXPECT_NEAR(p.console.clockSeconds(), start + 2.05 + 0.5, 1e-9);
}

TEST(ConsoleSound, FaultyStringPlaysWhatCameBeforeThenFailsWithError5) {
  HeadlessProgram p;
  double start = p.console.clockSeconds();
  try {
    p.console.playTune("O2 L8 C D Z E");
    FAIL() << "no error";
  } catch (const ConsoleError& e) {
    EXPECT_EQ(e.errorNumber, error::kIllegalFunctionCall);
  }
  ASSERT_EQ(p.device.played().size(), 2u);
  EXPECT_NEAR(p.device.played()[1].note.frequencyHz, 293.66, 0.5);
  EXPECT_NEAR(p.console.clockSeconds() - start, 0.5, 1e-9);  // both eighths were waited for

  // Octave and length set before the fault stay for the next string.
  p.console.playTune("C");
  EXPECT_NEAR(p.device.played()[2].note.frequencyHz, 261.63, 0.5);
  EXPECT_NEAR(p.device.played()[2].note.soundMs, 218.75, 1e-9);
}

TEST(ConsoleSound, BeepIsAShortToneThatNeverHoldsTheProgram) {
  HeadlessProgram p;
  double start = p.console.clockSeconds();
  p.console.beep();
  EXPECT_DOUBLE_EQ(p.console.clockSeconds(), start);
  ASSERT_EQ(p.device.played().size(), 1u);
  EXPECT_EQ(p.device.played()[0].note, (Note{.frequencyHz = 800, .soundMs = 50, .silenceMs = 0}));
}

// A fast typist, 600 keystrokes a minute with a beep after each: the keystroke loop must
// finish when the typing does, and the beeps must not pile up behind one another.
TEST(ConsoleSound, BeepAfterEveryKeyKeepsPaceWithAFastTypist) {
  HeadlessProgram p;
  constexpr int kKeys = 100;
  for (int i = 0; i < kKeys; ++i) {
    p.device.elapse(0.1);
    p.device.type("a");
  }
  double start = p.console.clockSeconds();
  for (int typed = 0; typed < kKeys;) {
    if (p.console.readKey().none()) continue;
    p.console.beep();
    ++typed;
  }
  EXPECT_NEAR(p.console.clockSeconds() - start, kKeys * 0.1, 1e-6);
  const auto& played = p.device.played();
  ASSERT_EQ(played.size(), static_cast<std::size_t>(kKeys));
  EXPECT_NEAR(played.back().startSeconds - start, kKeys * 0.1, 1e-6);
}

}  // namespace
}  // namespace quarvento
