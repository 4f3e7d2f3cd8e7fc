/*
 * Checks the music strings by turning them into notes and comparing pitch, sound and silence. The
 * tunes are parsed directly for their length and independence, then played at random to see how
 * the choice is made. The score signals are played on a headless device and compared with note
 * lists built by hand. Tempo and mode live in a state that survives from one string to the next,
 * so most tests start with a fresh one and a few leave it changed on purpose.
 */
#include "exercise/tunes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;

// A rest has its whole length in the silence part, so adding both parts covers notes and rests
// alike.
double totalMs(const std::vector<Note>& notes) {
  double ms = 0;
  for (const Note& note : notes) ms += note.soundMs + note.silenceMs;
  return ms;
}

// Drops the start times, so that what was played can be compared with what the parser returns.
std::vector<Note> playedNotes(const HeadlessDevice& device) {
  std::vector<Note> notes;
  for (const PlayedNote& played : device.played()) notes.push_back(played.note);
  return notes;
}

// The notes are counted without the rests; the parser's list holds both together.
struct TuneFacts {
  int tune;
  int notes;
  int rests;
  double totalMs;
};

TEST(Tunes, AllSixParseCompletelyAndPlayInTheBackground) {
  const std::vector<TuneFacts> facts = {
      {1, 31, 4, 21000.0}, {2, 50, 1, 23538.462}, {3, 59, 0, 27000.0},
      {4, 44, 0, 22500.0}, {5, 44, 4, 34909.091}, {6, 46, 17, 21000.0},
  };
  for (const TuneFacts& f : facts) {
    SCOPED_TRACE("tune " + std::to_string(f.tune));
    // Fresh for each tune, so the background check at the end can only be met by the tune's own
    // string.
    MusicState state;
    ParsedMusic parsed = parseMusic(tuneText(f.tune), state);
    EXPECT_EQ(parsed.errorPosition, -1);
    int rests = 0;
    // Frequency 0 marks a rest.
    for (const Note& note : parsed.notes) rests += note.frequencyHz == 0;
    EXPECT_EQ(rests, f.rests);
    EXPECT_EQ(static_cast<int>(parsed.notes.size()) - rests, f.notes);
    EXPECT_NEAR(totalMs(parsed.notes), f.totalMs, 1.0);
    EXPECT_TRUE(state.background);
  }
}

TEST(Tunes, PiecesAreJoinedWithNothingBetweenThem) {
  EXPECT_EQ(tuneText(4),
            "O4 T120 MB MS"
            "L4 BBB BAG GF+E EGB >EEE EDC C< BA AB>C"
            "<B>C<B>D+C<BBAGGF+EF+F+F+F+GF+ E L2 E");
  // The first piece is 30 characters long and appears twice, and two more characters reach into
  // the third piece. The "gt180" in the middle is the seam.
  EXPECT_EQ(tuneText(1).substr(0, 62),
            "t180 mb ms O3 p4 l4 c e f l1 gt180 mb ms O3 p4 l4 c e f l1 gT1");
}

// Every tune sets what it needs, so it sounds the same whatever played before it.
TEST(Tunes, SoundTheSameWhateverStringCameBefore) {
  for (int tune = 1; tune <= kTuneCount; ++tune) {
    MusicState fresh;
    MusicState used;
    // Leaves octave, length, tempo and mode at unusual values. A tune that forgot to set one it
    // depends on would come out different.
    parseMusic("O0 L64 T255 ML MF", used);
    EXPECT_EQ(parseMusic(tuneText(tune), used).notes, parseMusic(tuneText(tune), fresh).notes)
        << "tune " << tune;
  }
}

// Finds the tune by its notes and returns 0 if none fits, which leaves index 0 free to count
// strangers.
int tuneHeard(const std::vector<Note>& heard) {
  for (int tune = 1; tune <= kTuneCount; ++tune) {
    MusicState state;
    if (parseMusic(tuneText(tune), state).notes == heard) return tune;
  }
  return 0;
}

TEST(Tunes, RandomTuneFavoursNone) {
  HeadlessProgram p;
  // A fixed seed makes the counts the same in every run, so the limits below cannot fail by
  // chance.
  p.console.randomize(20260105);
  std::array<int, kTuneCount + 1> heard{};
  constexpr int kDraws = 6000;
  for (int i = 0; i < kDraws; ++i) {
    // Without this the notes of earlier rounds would stay in the list and no tune would match.
    p.device.clearPlayed();
    playRandomTune(p.state.session.console);
    ++heard[tuneHeard(playedNotes(p.device))];
  }
  EXPECT_EQ(heard[0], 0) << "something else than a tune was played";
  // 6000 draws over six tunes make 1000 each. The margin of 100 is about three and a half standard
  // deviations.
  for (int tune = 1; tune <= kTuneCount; ++tune) {
    EXPECT_GT(heard[tune], 900) << "tune " << tune;
    EXPECT_LT(heard[tune], 1100) << "tune " << tune;
  }
}

TEST(Tunes, RandomTuneTakesOneDrawFromTheGeneratorAsSeeded) {
  HeadlessProgram played, predicted;
  played.console.randomize(4711);
  predicted.console.randomize(4711);
  for (int i = 0; i < 20; ++i) {
    played.device.clearPlayed();
    playRandomTune(played.state.session.console);
    // Maps a number from 0 up to but not including 1 to a tune from 1 to 6: 0.5 gives 3 + 1 = 4.
    int expected = static_cast<int>(predicted.console.randomUnit() * 6) + 1;
    EXPECT_EQ(tuneHeard(playedNotes(played.device)), expected);
  }
  // Both generators must still be in step, which proves that playing took exactly one number per
  // tune.
  EXPECT_EQ(played.console.randomUnit(), predicted.console.randomUnit());
}

// The signal strings at the start tempo (T120) in the foreground.
const std::vector<Note> kHundred = {{220, 1750, 250}, {0, 0, 1000}};
const std::vector<Note> kGap = {{0, 0, 1000}};
// A length of 750 ms, of which seven eighths sound: 656.25 ms, then 93.75 ms of silence. The rest
// after it is a half note, 1000 ms at T120.
const std::vector<Note> kTen = {{783.99, 656.25, 93.75}, {0, 0, 1000}};
const std::vector<Note> kUnit = {{1760, 218.75, 31.25}, {1396.91, 218.75, 31.25}, {0, 0, 1000}};

// The gaps come even when a digit is zero: speed 0 gives just the two gaps, and 123 gives 2 + 1 +
// 4 + 1 + 9 = 17 notes.
std::vector<Note> signalsOf(int hundreds, int tens, int units) {
  std::vector<Note> all;
  auto add = [&](int times, const std::vector<Note>& part) {
    for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
  };
  add(hundreds, kHundred);
  add(1, kGap);
  add(tens, kTen);
  add(1, kGap);
  add(units, kUnit);
  return all;
}

void expectSameNotes(const std::vector<Note>& actual, const std::vector<Note>& expected) {
  // The sizes must agree before the loop indexes both lists. The assertion leaves only this
  // helper, not the calling test.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE("note " + std::to_string(i + 1));
    EXPECT_NEAR(actual[i].frequencyHz, expected[i].frequencyHz, 0.5);
    EXPECT_NEAR(actual[i].soundMs, expected[i].soundMs, 1.0);
    EXPECT_NEAR(actual[i].silenceMs, expected[i].silenceMs, 1.0);
  }
}

// There is no digit for thousands, so 1000 is told as ten hundreds.
struct SignalCase {
  float speed;
  int hundreds, tens, units;
};

TEST(ScoreSignals, TellHundredsTensAndUnits) {
  const std::vector<SignalCase> cases = {
      {0, 0, 0, 0}, {90, 0, 9, 0}, {105, 1, 0, 5}, {123, 1, 2, 3}, {1000, 10, 0, 0},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE("speed " + std::to_string(c.speed));
    // A new program for each case, so the signals start from the initial tempo and in the
    // foreground.
    HeadlessProgram p;
    double start = p.console.clockSeconds();
    playScoreSignals(p.state.session.console, c.speed);
    std::vector<Note> expected = signalsOf(c.hundreds, c.tens, c.units);
    expectSameNotes(playedNotes(p.device), expected);
    // In the foreground the program goes on when the last signal has sounded.
    EXPECT_NEAR(p.console.clockSeconds() - start, totalMs(expected) / 1000, 0.001);
  }
}

TEST(ScoreSignals, FollowTheTempoAndModeATuneLeft) {
  HeadlessProgram p;
  double start = p.console.clockSeconds();
  p.console.playTune(tuneText(5));  // T110, background
  // Remembers where the tune ends in the list, since the signals are added behind it.
  std::size_t tuneNotes = p.device.played().size();
  playScoreSignals(p.state.session.console, 1);
  // The tune left the background mode on, so the clock stands still although the notes are queued.
  EXPECT_DOUBLE_EQ(p.console.clockSeconds(), start);

  const auto& played = p.device.played();
  // Speed 1 makes five entries: two gaps, then two notes and a rest for the unit.
  ASSERT_EQ(played.size(), tuneNotes + 5);
  EXPECT_NEAR(played[tuneNotes].startSeconds - start, 34.909, 0.001);  // after the tune
  // A whole note lasts 240000 / tempo ms, so at T110 an eighth is about 272.7 ms and a half about
  // 1090.9 ms.
  const double eighthAt110 = 240000.0 / (110 * 8), halfAt110 = 240000.0 / (110 * 2);
  std::vector<Note> signals;
  for (std::size_t i = tuneNotes; i < played.size(); ++i) signals.push_back(played[i].note);
  expectSameNotes(signals, {{0, 0, halfAt110},
                            {0, 0, halfAt110},
                            {1760, eighthAt110 * 7 / 8, eighthAt110 / 8},
                            {1396.91, eighthAt110 * 7 / 8, eighthAt110 / 8},
                            {0, 0, halfAt110}});
}

}  // namespace
}  // namespace quarvento
