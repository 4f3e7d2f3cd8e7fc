// The DSA mode in the exercises: no clock, no record, the word being typed marked, a wrong
// key shown by a sign.
#include <gtest/gtest.h>

#include "console/cp437.h"
#include "pupil/history_format.h"
#include "tests/exercise/exercise_fixture.h"

namespace quarvento {
namespace {

using testing::ExerciseProgram;
using testing::kEndClock;
using testing::tableOfSpeeds;
using testing::typedPhrase;

// The screen's text is in code page 437; as UTF-8 it can be searched with ordinary literals and
// printed in a failure message.
std::string wholeScreen(const ExerciseProgram& p) { return cp437::toUtf8(p.screen().toText()); }

TEST(DsaResult, NamesTheRightKeysOutOfAllAndHoldsNoSpeedRecordOrTune) {
  struct Case {
    bool half;
    int errors;
    int keysRow;
    // The phrase has 30 characters, all typed right in the end, so the total is 30 plus the
    // errors: 30 of 32 is 93.75, shown as 94%.
    std::string keys, kindWords;
  } cases[] = {{false, 2, 21, " 30 tasti giusti su 32, il 94%", " Un passo alla volta: avanti così!"},
               {true, 0, 5, " 30 tasti giusti su 30, il 100%", " Tutti giusti: ottimo lavoro!"}};
  for (const Case& c : cases) {
    ExerciseProgram p;
    p.state.session.dsa = true;
    // Both sounds are switched on so that the silence checked below can only come from the mode.
    p.state.pupil.settings.musicAfterScores = true;
    p.state.pupil.settings.scoreSignals = true;
    if (c.half) {
      p.state.pupil.settings.fullScreen = false;
      p.console.setWidth(80);
    }
    // At 120 a minute the result would beat the 90 on row 1 and be an absolute record outside the
    // mode.
    p.state.pupil.scoreTable = tableOfSpeeds({90, 80});
    const ScoreTable before = p.state.pupil.scoreTable;
    // The answer to the prompt is scripted beforehand; with no key left the call would end in
    // ScriptEnded instead of returning.
    p.device.type("\r");
    p.device.setClock(kEndClock);
    EXPECT_EQ(showExerciseResult(p.state, typedPhrase(c.errors)), Next::phraseExercise);

    EXPECT_EQ(p.line(c.keysRow), c.keys);
    EXPECT_EQ(p.line(c.keysRow + 1), c.kindWords);
    std::string shown = wholeScreen(p);
    // "velocit" stops before the accented letter and so matches the word however its ending is
    // written.
    for (const char* never : {"velocit", "battute", "RECORD", "HIT PARADE", "errori"})
      EXPECT_EQ(shown.find(never), std::string::npos) << never << "\n" << shown;
    EXPECT_TRUE(p.device.played().empty()) << "no tune, no speed signals";
    EXPECT_EQ(p.state.pupil.scoreTable, before) << "a faster result enters no table";
    EXPECT_EQ(p.state.session.dayBestSpeed, 0);
    // The archive is written all the same, but its first row still begins with 90 and not with
    // 120.
    EXPECT_EQ(p.archive().substr(0, 4), "90,\"") << "the archive keeps its table";

    // The time is still in the history, the line marked as the mode's.
    HistoryReading history = decodeHistory(testing::readFileBytes(p.directory.path() / "Marta.sto"));
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_TRUE(history.entries[0].dsa);
    EXPECT_EQ(history.entries[0].speed, 120);
    EXPECT_DOUBLE_EQ(history.entries[0].seconds, 15);
    EXPECT_FALSE(history.entries[0].enteredTable);
  }
}

// After each result of the mode, in the record's place, the right keys of the last phrases
// of the mode, this one included; the first phrase has only its own result.
TEST(DsaResult, TellsTheRightKeysOfTheLastTenPhrasesOfTheMode) {
  // earlierLines counts pairs: each stands for one phrase of the mode and one timed phrase after
  // it. With 12, the last ten are nine earlier phrases and this one: 300 right keys of 327, or
  // 92%.
  struct Case {
    Variant variant;
    bool half;
    int earlierLines;
    int progressRow;
    std::string progress;
  } cases[] = {
      {Variant::standard, false, 0, 5, ""},
      // 30 + 30 right of 60 + 30: the keys summed, not the shares averaged.
      {Variant::standard, false, 1, 5, " Ultime 2 frasi: il 67% di tasti giusti"},
      {Variant::standard, true, 12, 4, " Ultime 10 frasi: il 92% di tasti giusti"},
      {Variant::speech, false, 12, 5, " Ultime 10 frasi: il 92% di tasti giusti"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    ExerciseProgram p(c.variant);
    p.state.session.dsa = true;
    if (c.half) {
      p.state.pupil.settings.fullScreen = false;
      p.console.setWidth(80);
    }
    // Earlier phrases of the mode, 30 keys right and 3 wrong each, and a timed one between.
    std::string history;
    for (int i = 0; i < c.earlierLines; ++i) {
      // The first three phrases have 30 errors, so a window longer than ten would show: counting
      // all thirteen would give 390 of 507, 77%.
      HistoryEntry earlier{.date = "22/12/2026", .time = "10:00:00", .lesson = 5, .length = 30, .seconds = 20,
                           .speed = 90, .errors = i < 3 ? 30 : 3, .pupilName = "Marta", .wrongKeys = {}, .phrase = "abc", .dsa = true};
      history += encodeHistoryLine(earlier);
      // The timed phrases have no errors. If they took places among the last ten, the share would
      // rise to 96%, so the expected 92% proves that they are skipped.
      earlier.dsa = false;
      earlier.errors = 0;
      history += encodeHistoryLine(earlier);
    }
    testing::writeFileBytes(p.directory.path() / "Marta.sto", history);
    p.device.type("\r");
    p.device.setClock(kEndClock);
    showExerciseResult(p.state, typedPhrase(0));
    EXPECT_EQ(p.line(c.progressRow), c.progress);
  }
}

// The fixture's colours, 1 on 7, swapped.
bool reversed(const ExerciseProgram& p, int column) {
  return p.cell(2, column).foreground == 7 && p.cell(2, column).background == 1;
}

// Not merely the opposite of reversed(): a cell in some third pair of colours fails both checks.
bool plain(const ExerciseProgram& p, int column) {
  return p.cell(2, column).foreground == 1 && p.cell(2, column).background == 7;
}

// "la casa blu" on the model row from column 2: la 2-3, casa 5-8, blu 10-12.
TEST(DsaPhrase, TheWordBeingTypedIsInReverseVideoOnTheModel) {
  // Character i of the phrase, from 0, stands at column i + 2. After "la casa " eight characters
  // are typed, so the next is at column 10 and blu is marked. The blanks at columns 4 and 9 are
  // never part of a mark.
  struct Case {
    std::string typed;
    std::vector<int> marked, unmarked;
  } cases[] = {
      {"", {2, 3}, {4, 5, 8, 10, 12}},
      {"l", {2, 3}, {5, 10}},
      {"la", {5, 6, 7, 8}, {2, 3, 4, 9, 10}},  // the first typed: the second is marked
      {"la cas", {5, 8}, {2, 10}},
      {"la casa ", {10, 11, 12}, {2, 5, 8, 9}},
  };
  for (const Case& c : cases) {
    ExerciseProgram p;
    p.state.session.dsa = true;
    p.device.type(c.typed);
    // Returns when the scripted keys run out in the middle of the phrase, which leaves the screen
    // as it is after the last key.
    p.runUntilKeysEnd("la casa blu");
    EXPECT_EQ(p.line(2), " la casa blu");
    for (int column : c.marked) EXPECT_TRUE(reversed(p, column)) << c.typed << ": " << column;
    for (int column : c.unmarked) EXPECT_TRUE(plain(p, column)) << c.typed << ": " << column;
  }
  // The same keys without the mode: no column of the model changes colour.
  ExerciseProgram without;
  without.device.type("la");
  without.runUntilKeysEnd("la casa blu");
  for (int column = 2; column <= 12; ++column) EXPECT_TRUE(plain(without, column)) << column;
}

// After the right l, the x is wrong for the second character, whose place is column 3; hence two
// blanks before the sign on row 4. The right key removes the sign, and the x never joins the text
// on row 3. Outside the mode row 4 stays empty.
TEST(DsaPhrase, AWrongKeyShowsASignUnderItsPlaceUntilTheRightOne) {
  ExerciseProgram p;
  p.state.session.dsa = true;
  p.device.type("lx");
  p.runUntilKeysEnd("la casa");
  EXPECT_EQ(p.line(4), "  ^");
  EXPECT_EQ(p.cell(4, 3).foreground, 4) << "red as well";

  ExerciseProgram fixed;
  fixed.state.session.dsa = true;
  fixed.device.type("lxa");
  fixed.runUntilKeysEnd("la casa");
  EXPECT_EQ(fixed.line(4), "");
  EXPECT_EQ(fixed.line(3), " la");

  ExerciseProgram without;
  without.device.type("lx");
  without.runUntilKeysEnd("la casa");
  EXPECT_EQ(without.line(4), "");
}

// Stands in for the voice and keeps what it is told in order. The texts are copied into strings
// because a string_view does not own its characters.
struct RecordingSpeaker : Speaker {
  void say(std::string_view utf8Text) override { said.emplace_back(utf8Text); }
  std::vector<std::string> said;
};

TEST(DsaPhrase, TheVoiceReadsThePhraseEachWordTypedAndThePhraseAgainOnTab) {
  // The phrase is read at the start, before any key. A word is read at its last letter, without
  // waiting for the blank after it. In "p\tero" the final plain o is not the ò, so only the phrase
  // is heard, twice.
  struct Case {
    Variant variant;
    bool dsa;
    std::string typed;
    std::vector<std::string> said;
  } cases[] = {
      {Variant::standard, true, "", {"però blu"}},
      {Variant::standard, true, "pe", {"però blu"}},
      {Variant::standard, true, "per\x95", {"però blu", "però"}},
      {Variant::standard, true, "p\tero", {"però blu", "però blu"}},  // Tab costs no error
      {Variant::standard, false, "per\x95", {}},
      {Variant::speech, true, "per\x95", {}},  // the screen reader is the voice
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ExerciseProgram p(c.variant);
    RecordingSpeaker speaker;
    p.state.session.speaker = &speaker;
    p.state.session.dsa = c.dsa;
    p.device.type(c.typed);
    // Keys and phrase are in code page 437, where \x95 is ò, while the speaker receives UTF-8. The
    // blank after \x95 also ends the escape, which would otherwise take in any hexadecimal digit
    // that followed.
    p.runUntilKeysEnd("per\x95 blu");
    EXPECT_EQ(speaker.said, c.said);
  }
  ExerciseProgram tab;
  RecordingSpeaker speaker;
  tab.state.session.speaker = &speaker;
  tab.state.session.dsa = true;
  // Typed to the end this time, so that the result counts the keys: the phrase has eight
  // characters, and a Tab counted as a key would make the total nine.
  tab.device.type("\tper\x95 blu");
  tab.device.type("\r");
  ASSERT_TRUE(tab.run("per\x95 blu") == Next::phraseExercise);
  EXPECT_EQ(tab.line(21), " 8 tasti giusti su 8, il 100%") << "Tab is no wrong key";
}

}  // namespace
}  // namespace quarvento
