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
  EXPECT_EQ(p.console.readKey(), "x");
}

TEST(ConsoleSound, BackgroundStringsReturnAtOnceAndLaterStringsQueueBehindThem) {
  HeadlessProgram p;
  double start = p.console.clockSeconds();
  p.console.playTune("T120 MB L4 CDE");  // 1.5 s in the background
  p.console.playTune("L4 G");            // still in the background mode left behind
  EXPECT_DOUBLE_EQ(p.console.clockSeconds(), start);
  const auto& played = p.device.played();
  ASSERT_EQ(played.size(), 4u);
  EXPECT_DOUBLE_EQ(played[3].startSeconds, start + 1.5);

  // Back in the foreground the program waits for everything queued.
  p.console.playTune("MF C");
  EXPECT_NEAR(p.console.clockSeconds(), start + 2.5, 1e-9);
}

std::vector<PlayedNote> playedOn(const HeadlessDevice& device, Voice voice) {
  std::vector<PlayedNote> notes;
  for (const PlayedNote& played : device.played())
    if (played.voice == voice) notes.push_back(played);
  return notes;
}

// The wrong-key tone and the beep sound at their keys, over the music and over each
// other; nothing is cut short.
TEST(ConsoleSound, KeySoundsStartAtTheKeyOverTheMusic) {
  HeadlessProgram p;
  double start = p.console.clockSeconds();
  p.console.playTune("T120 MB L4 CDE");
  p.console.sleepSeconds(0.2);
  p.console.playKeyTone("O1L4C");
  EXPECT_NEAR(p.console.clockSeconds(), start + 0.2, 1e-9);  // background: not waited for
  p.console.sleepSeconds(0.1);
  p.console.beep();

  std::vector<PlayedNote> tones = playedOn(p.device, Voice::keyTone);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].note.frequencyHz, kErrorToneHz, 0.5);
  EXPECT_NEAR(tones[0].startSeconds, start + 0.2, 1e-9);
  EXPECT_NEAR(tones[0].note.soundMs, 437.5, 1e-9);
  std::vector<PlayedNote> beeps = playedOn(p.device, Voice::beep);
  ASSERT_EQ(beeps.size(), 1u);
  EXPECT_NEAR(beeps[0].startSeconds, start + 0.3, 1e-9);
  std::vector<PlayedNote> music = playedOn(p.device, Voice::music);
  ASSERT_EQ(music.size(), 3u);
  EXPECT_NEAR(music[2].startSeconds, start + 1.0, 1e-9);
  EXPECT_NEAR(music[2].note.soundMs, 437.5, 1e-9);
}

// Beeps come faster than they last in a burst of right keys: each starts at its key.
TEST(ConsoleSound, EachBeepStartsAtItsKey) {
  HeadlessProgram p;
  double start = p.console.clockSeconds();
  p.console.beep();
  p.console.sleepSeconds(0.02);
  p.console.beep();
  std::vector<PlayedNote> beeps = playedOn(p.device, Voice::beep);
  ASSERT_EQ(beeps.size(), 2u);
  EXPECT_NEAR(beeps[0].note.soundMs, 20, 1e-6);  // cut by the next
  EXPECT_NEAR(beeps[1].startSeconds, start + 0.02, 1e-9);
}

// In the foreground the wrong-key tone holds the program while it sounds, as long as
// the modes in force make it.
TEST(ConsoleSound, AKeyToneInTheForegroundIsWaitedFor) {
  HeadlessProgram p;
  double start = p.console.clockSeconds();
  p.console.playKeyTone("O1L4C");
  EXPECT_NEAR(p.console.clockSeconds(), start + 0.5, 1e-9);
  p.console.playKeyTone("MS T240 O1L4C");
  EXPECT_NEAR(p.console.clockSeconds(), start + 0.75, 1e-9);
  EXPECT_NEAR(p.device.played().back().note.soundMs, 187.5, 1e-9);
}

// A new tune stops the music an earlier result left sounding, and what was queued behind
// it; strings after the new tune queue behind it as always.
TEST(ConsoleSound, ANewTuneTakesThePlaceOfTheMusicStillSounding) {
  HeadlessProgram p;
  double start = p.console.clockSeconds();
  p.console.playTune("T120 MB L4 CDE");
  p.console.playTune("P1 L4 A");
  p.console.sleepSeconds(0.6);
  p.console.playTuneInstead("MB L4 G");
  p.console.playTune("MF L4 F");
  EXPECT_NEAR(p.console.clockSeconds(), start + 0.6 + 1.0, 1e-9);

  std::vector<PlayedNote> music = playedOn(p.device, Voice::music);
  ASSERT_EQ(music.size(), 4u);  // C, D cut short, G, F
  EXPECT_NEAR(music[1].note.soundMs, 100, 1e-6);
  EXPECT_NEAR(music[1].note.silenceMs, 0, 1e-6);
  EXPECT_NEAR(music[2].note.frequencyHz, 1567.98, 0.5);
  EXPECT_NEAR(music[2].startSeconds, start + 0.6, 1e-9);
  EXPECT_NEAR(music[3].startSeconds, start + 1.1, 1e-9);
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
  EXPECT_EQ(p.device.played()[0].voice, Voice::beep);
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
    if (p.console.readKey().empty()) continue;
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
