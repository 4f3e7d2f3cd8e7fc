/*
 * Checks a parser that turns strings of music commands into notes, each with a frequency, a
 * sounding time and a silent time. parseMusic reads and updates the MusicState it is given, so
 * octave, length, tempo and articulation carry over to the next string. It returns the notes with
 * an errorPosition, which is -1 when the whole string was accepted. The table tests start each
 * string from a fresh state, while the carrying test keeps one state throughout.
 */
#include "sound/music.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvento {
namespace {

// A rest is a note of frequency 0 whose whole length is silence.
constexpr double kRest = 0;
// Octave 4 (the start octave).
constexpr double kC4 = 1046.50, kD4 = 1174.66, kE4 = 1318.51, kF4 = 1396.91, kG4 = 1567.98,
                 kA4 = 1760.00, kASharp4 = 1864.66, kB4 = 1975.53, kFSharp4 = 1479.98;

// The two times add up to the note's full length: 437.5 and 62.5 make the 500 ms of a quarter at
// tempo 120.
struct Expected {
  double frequencyHz;
  double soundMs;
  double silenceMs;
};

std::vector<Expected> repeated(int times, Expected note) {
  return std::vector<Expected>(times, note);
}

std::vector<Expected> joined(std::initializer_list<std::vector<Expected>> parts) {
  std::vector<Expected> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void expectNotes(const std::vector<Note>& actual, const std::vector<Expected>& expected,
                 const std::string& music) {
  // Fatal, because the loop indexes both lists by the size of one. ASSERT leaves only this helper,
  // so the caller goes on with its next string.
  ASSERT_EQ(actual.size(), expected.size()) << music;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(music + ", note " + std::to_string(i + 1));
    EXPECT_NEAR(actual[i].frequencyHz, expected[i].frequencyHz, 0.5);
    EXPECT_NEAR(actual[i].soundMs, expected[i].soundMs, 1.0);
    EXPECT_NEAR(actual[i].silenceMs, expected[i].silenceMs, 1.0);
  }
}

// A test vector, not a container: one string and the notes it must give.
struct Vector {
  std::string music;
  std::vector<Expected> notes;
};

TEST(Music, ParsesEveryReferenceString) {
  // Lends only its two times; inOctave4 puts in the frequency. A normal note sounds for seven
  // eighths of its length.
  const Expected quarter{0, 437.5, 62.5};
  auto inOctave4 = [&](double hz) { return Expected{hz, quarter.soundMs, quarter.silenceMs}; };
  // A dot adds half of the length so far: C.. lasts 500 * 1.5 * 1.5 = 1125 ms, of which 984.38
  // sound. A number after a note replaces the length for that note alone, and 0 keeps the current
  // one. Spaces within a number are skipped, so A 1 6 is a sixteenth. P0 gives no note at all,
  // while N0 gives a rest of the current length. However many > or < come, the octave stops at 6
  // or 0. ML sounds the whole length and MS three quarters.
  const std::vector<Vector> vectors = {
      {"O1L4C", {{130.81, 437.5, 62.5}}},
      {"O1 L4 C", {{130.81, 437.5, 62.5}}},
      {"O3 L4 G. P2", {{783.99, 656.25, 93.75}, {kRest, 0, 1000}}},
      {"O4 L8 Af P2", {{kA4, 218.75, 31.25}, {kF4, 218.75, 31.25}, {kRest, 0, 1000}}},
      {"O1 L1 a  p2", {{220, 1750, 250}, {kRest, 0, 1000}}},
      {"p 2", {{kRest, 0, 1000}}},
      {"L16 p 2", {{kRest, 0, 1000}}},
      {"T180 P4 L4 CEF L2 GECE L1 D.",
       joined({{{kRest, 0, 333.33}},
               {{kC4, 291.67, 41.67}, {kE4, 291.67, 41.67}, {kF4, 291.67, 41.67}},
               {{kG4, 583.33, 83.33},
                {kE4, 583.33, 83.33},
                {kC4, 583.33, 83.33},
                {kE4, 583.33, 83.33}},
               {{kD4, 1750, 250}}})},
      {"L8 CC L4 >C<AFED L8 B- B- L4 AFG L2 F",
       joined({repeated(2, {kC4, 218.75, 31.25}),
               {{2093.00, 437.5, 62.5},
                inOctave4(kA4),
                inOctave4(kF4),
                inOctave4(kE4),
                inOctave4(kD4)},
               repeated(2, {kASharp4, 218.75, 31.25}),
               {inOctave4(kA4), inOctave4(kF4), inOctave4(kG4)},
               {{kF4, 875, 125}}})},
      {"O4 L4 BBB BAG GF+E", joined({repeated(4, inOctave4(kB4)),
                                     {inOctave4(kA4), inOctave4(kG4), inOctave4(kG4),
                                      inOctave4(kFSharp4), inOctave4(kE4)}})},
      {"C..", {{kC4, 984.38, 140.63}}},
      {"P4..", {{kRest, 0, 1125}}},
      {"A 1 6", {{kA4, 109.38, 15.63}}},
      {">>>>>>>C", {{4186.01, 437.5, 62.5}}},
      {"<<<<<<<<C", {{65.41, 437.5, 62.5}}},
      {"N0", {{kRest, 0, 500}}},
      {"N1 N34 N84", {{65.41, 437.5, 62.5}, {440, 437.5, 62.5}, {7902.13, 437.5, 62.5}}},
      {"c#d-e-g+a-b- C+",
       {inOctave4(1108.73), inOctave4(1108.73), inOctave4(1244.51), inOctave4(1661.22),
        inOctave4(1661.22), inOctave4(kASharp4), inOctave4(1108.73)}},
      {"L2 C0 C8", {{kC4, 875, 125}, {kC4, 218.75, 31.25}}},
      {"ML C MS C MN C", {{kC4, 500, 0}, {kC4, 375, 125}, {kC4, 437.5, 62.5}}},
      {"P0 P64 T255 L64 C", {{kRest, 0, 31.25}, {kC4, 12.87, 1.84}}},
      {"T32 O0 L1 C", {{65.41, 6562.5, 937.5}}},
      {"", {}},
      {"  MB MF  ", {}},
  };
  for (const Vector& v : vectors) {
    // Inside the loop, so that each string starts from the defaults.
    MusicState state;
    ParsedMusic parsed = parseMusic(v.music, state);
    EXPECT_EQ(parsed.errorPosition, -1) << v.music;
    expectNotes(parsed.notes, v.notes, v.music);
  }
}

TEST(Music, StateCarriesFromOneStringToTheNext) {
  MusicState state;
  parseMusic("L8 CC L4 >C<AFED L8 B- B- L4 AFG L2 F", state);
  // The > and < cancel out, and of the lengths 8, 4, 8, 4 and 2 the last one stays.
  EXPECT_EQ(state, (MusicState{.octave = 4, .length = 2}));

  parseMusic("t180 mb ms O3", state);
  EXPECT_EQ(state, (MusicState{.octave = 3,
                               .length = 2,
                               .tempo = 180,
                               .articulation = Articulation::staccato,
                               .background = true}));
  // A half note at tempo 180, staccato, in octave 3; the length after a note is for it alone.
  ParsedMusic next = parseMusic("G G4 G", state);
  // The half note lasts 120000 / 180 = 666.67 ms, and staccato sounds 500 of them. G4 halves both
  // times, and the third G is back at the full length.
  expectNotes(next.notes, {{783.99, 500, 166.67}, {783.99, 250, 83.33}, {783.99, 500, 166.67}},
              "G G4 G");

  parseMusic("ml mf", state);
  EXPECT_EQ(state.articulation, Articulation::legato);
  EXPECT_FALSE(state.background);
}

struct ErrorCase {
  std::string music;
  // Counted from 0. A number out of range is reported at its first digit, and a string that ends
  // too soon, such as P or M, at its length.
  int position;
  // A bad length takes its note with it, so C65 leaves none. In A.64 the dot completes the note,
  // which is kept, and the 6 is then out of place.
  std::size_t notesBefore;
};

TEST(Music, ErrorsStopAtTheOffendingCharacterAndKeepWhatCameBefore) {
  // O99999999999 does not fit in 32 bits, so it must be refused without wrapping round into the
  // valid range.
  const std::vector<ErrorCase> cases = {
      {"C-", 1, 0},           {"B#", 1, 0},     {"E#", 1, 0},       {"F-", 1, 0},  {"P", 1, 0},
      {"P0.", 2, 0},          {"L0", 1, 0},     {"L65", 1, 0},      {"O7", 1, 0},  {"T31", 1, 0},
      {"T256", 1, 0},         {"N85", 1, 0},    {"MZ", 1, 0},       {"M", 1, 0},   {"C65", 1, 0},
      {"A.64", 2, 1},         {"CD X E", 3, 2}, {"L8 C C x", 7, 2}, {"O 9", 2, 0}, {"N5.", 2, 1},
      {"O99999999999", 1, 0}, {"C\x95", 1, 1},
  };
  for (const ErrorCase& c : cases) {
    MusicState state;
    ParsedMusic parsed = parseMusic(c.music, state);
    EXPECT_EQ(parsed.errorPosition, c.position) << c.music;
    EXPECT_EQ(parsed.notes.size(), c.notesBefore) << c.music;
  }
}

TEST(Music, StateSetBeforeAnErrorStays) {
  MusicState state;
  ParsedMusic parsed = parseMusic("O2 L8 T60 MS MB C O7 L2", state);
  // Position 19 is the 7 of O7.
  EXPECT_EQ(parsed.errorPosition, 19);
  // An eighth at tempo 60 lasts 500 ms, and staccato sounds 375 of them.
  expectNotes(parsed.notes, {{261.63, 375, 125}}, "C");
  // The refused O7 leaves the octave at 2, and the L2 behind it is not reached, so the length
  // stays 8.
  EXPECT_EQ(state, (MusicState{.octave = 2,
                               .length = 8,
                               .tempo = 60,
                               .articulation = Articulation::staccato,
                               .background = true}));
}

}  // namespace
}  // namespace quarvento
