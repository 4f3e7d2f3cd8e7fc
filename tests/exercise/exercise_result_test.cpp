/*
 * Checks what follows a completed phrase: its speed and errors are shown, the score table and the
 * best of the day are brought up to date, the archive is rewritten, and a prompt waits for Enter
 * or F. Each test prepares an ExerciseProgram, sets the table, the day's best and the settings in
 * its state, and passes a PhraseRun to showExerciseResult through one of two helpers. Keys have to
 * be scripted before that call, because the prompt reads them from the device. The screen, the
 * state, the sounds played and the archive file are then compared. Sorting and the speed formula
 * are also tested directly.
 */
#include <gtest/gtest.h>

#include "exercise/tunes.h"
#include "tests/exercise/exercise_fixture.h"

namespace quarvento {
namespace {

using testing::ExerciseProgram;
using testing::kEndClock;
using testing::kEnter;
using testing::tableOfSpeeds;
using testing::typedIn;
using testing::typedPhrase;


// Puts the clock where the fixture's phrases end, so that time spent inside the call can be
// measured from kEndClock.
Next showResult(ExerciseProgram& p, const PhraseRun& run) {
  p.device.setClock(kEndClock);
  return showExerciseResult(p.state, run);
}

// The result up to its prompt, which is left waiting.
void showResultUntilPrompt(ExerciseProgram& p, const PhraseRun& run) {
  // When the prompt asks for a key and the script has none left, ScriptEnded is thrown. The screen
  // and state stay as they were at that moment, which is what the callers look at.
  EXPECT_THROW(showResult(p, run), ScriptEnded);
}

// Reduces the table to its speeds, best first once sorted, so that a whole order can be compared
// in one line.
std::vector<float> speeds(const ScoreTable& table) {
  std::vector<float> result;
  for (const ScoreEntry& entry : table) result.push_back(entry.speed);
  return result;
}

// Keeps just the note of each record, so that two devices compare by what was played and not by
// the other details of a PlayedNote.
std::vector<Note> notes(const std::vector<PlayedNote>& played) {
  std::vector<Note> result;
  for (const PlayedNote& n : played) result.push_back(n.note);
  return result;
}

TEST(ScoreTableSort, NinePassesOrderTheWorstCaseAndTiesKeepTheirOrder) {
  // The worst case for the sort: the best result stands last and has to climb nine places.
  ScoreTable ascending = tableOfSpeeds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  sortScoreTable(ascending);
  EXPECT_EQ(speeds(ascending), (std::vector<float>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  // The date holds the row's first index, so 09 shows that the row from the bottom came up
  // together with its speed.
  EXPECT_EQ(ascending[0].date, "09/01/2026");  // whole rows move

  // The last row is where a new result would stand before the sort; its 90 equals two older ones
  // and must end up under both.
  ScoreTable ties = tableOfSpeeds({100, 90, 90, 80, 0, 0, 0, 0, 0, 90});
  // Marks the row of speed 80, which moves down one place when the last 90 goes above it.
  ties[3].errors = 7;
  sortScoreTable(ties);
  EXPECT_EQ(speeds(ties), (std::vector<float>{100, 90, 90, 90, 80, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ties[1].date, "01/01/2026");
  EXPECT_EQ(ties[2].date, "02/01/2026");
  EXPECT_EQ(ties[3].date, "09/01/2026");  // the newest of the equal results stays last
  EXPECT_EQ(ties[4].errors, 7);
}

TEST(ExerciseResult, ShowsSpeedAndErrorsOnTheRowsOfTheScreenWidth) {
  ExerciseProgram whole;
  // Enter is scripted first and answers the prompt, so the call returns and the next step can be
  // checked as well.
  whole.device.type(kEnter);
  EXPECT_EQ(showResult(whole, typedPhrase(3)), Next::phraseExercise);
  EXPECT_EQ(whole.line(21), " velocità:  120  battute al minuto");
  EXPECT_EQ(whole.line(22), " errori:    3");
  EXPECT_EQ(whole.cell(21, 2).foreground, 1);
  EXPECT_EQ(whole.cell(21, 2).background, 7);
  // The message fills 32 cells from column 4, padding included, so comparing all of them also
  // shows that nothing else is left in its field.
  EXPECT_EQ(whole.text(5, 4, 32), "     NUOVO RECORD ASSOLUTO!!    ");
  EXPECT_EQ(whole.cell(5, 9).foreground, 23);  // white blinking on the text colour
  EXPECT_EQ(whole.cell(5, 9).background, 1);
  EXPECT_EQ(whole.line(24), "     <INVIO>=Continua      F=Fine");
  EXPECT_EQ(whole.cell(24, 2).foreground, 7);
  EXPECT_EQ(whole.cell(24, 2).background, 4);

  // In half screen the result moves to rows 5 and 6 and the message to row 4, while the prompt
  // stays on row 24.
  ExerciseProgram half;
  half.state.pupil.settings.fullScreen = false;
  half.console.setWidth(80);
  half.device.type(kEnter);
  showResult(half, typedPhrase(3));
  EXPECT_EQ(half.line(5), " velocità:  120  battute al minuto");
  EXPECT_EQ(half.line(6), " errori:    3");
  EXPECT_EQ(half.text(4, 4, 32), "     NUOVO RECORD ASSOLUTO!!    ");
  EXPECT_EQ(half.line(24), "     <INVIO>=Continua      F=Fine");
}

// Every result is 120 a minute; the table and the best of the day decide the message.
TEST(ExerciseResult, RecordDecisionInItsOrder) {
  // The comparisons run from the table to the day and are all strict: above row 1 is an absolute
  // record, above row 10 enters the table, above the day's best is the record of the day, and
  // otherwise the field is blank. So 120 against a first row of 120 merely enters, and against a
  // tenth row of 120 it does not even do that.
  struct Case {
    const char* name;
    std::vector<float> table;
    float dayBest;
    std::string message;  // row 5 from column 4
    std::vector<float> tableAfter;
    int newRow;  // where the new result stands, 0 when it did not enter
  };
  const std::string absolute = "     NUOVO RECORD ASSOLUTO!!    ";
  const std::string entered = "     ENTRI NELLA HIT PARADE!    ";
  const std::string ofTheDay = "     RECORD della giornata!!    ";
  // As wide as the messages, so that a result without one is checked over the whole field.
  const std::string none(32, ' ');
  const std::vector<float> full = {200, 190, 180, 170, 160, 150, 140, 130, 125, 110};
  const std::vector<float> fullAbove = {200, 190, 180, 170, 160, 150, 140, 135, 130, 125};
  const Case cases[] = {
      {"new archive", {}, 0, absolute, {120, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
      {"beats row 1",
       {110, 100, 90, 80, 70, 60, 50, 40, 30, 20},
       0,
       absolute,
       {120, 110, 100, 90, 80, 70, 60, 50, 40, 30},
       1},
      {"ties row 1",
       {120, 100, 90, 80, 70, 60, 50, 40, 30, 20},
       0,
       entered,
       {120, 120, 100, 90, 80, 70, 60, 50, 40, 30},
       2},
      {"beats row 10", full, 300, entered, {200, 190, 180, 170, 160, 150, 140, 130, 125, 120}, 10},
      {"ties row 10, first result of the run",
       {200, 190, 180, 170, 160, 150, 140, 130, 125, 120},
       0,
       ofTheDay,
       {200, 190, 180, 170, 160, 150, 140, 130, 125, 120},
       0},
      {"below the table, beats the day's best", fullAbove, 100, ofTheDay, fullAbove, 0},
      {"below the table, ties the day's best", fullAbove, 120, ofTheDay, fullAbove, 0},
      {"below the table and the day's best", fullAbove, 121, none, fullAbove, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExerciseProgram p;
    // These rows are dated in January, so a row with the fixture's date of 23/12/2026 can only be
    // the new result.
    p.state.pupil.scoreTable = tableOfSpeeds(c.table);
    p.state.session.dayBestSpeed = c.dayBest;
    p.device.type(kEnter);
    showResult(p, typedPhrase(2));

    EXPECT_EQ(p.text(5, 4, 32), c.message);
    EXPECT_EQ(speeds(p.state.pupil.scoreTable), c.tableAfter);
    // The day's best follows the result even when the message was about the table, and it never
    // goes down: 300 stays 300.
    EXPECT_EQ(p.state.session.dayBestSpeed, std::max(c.dayBest, 120.0f));
    if (c.newRow > 0) {
      // newRow counts from 1 and the table from 0.
      EXPECT_EQ(p.state.pupil.scoreTable[c.newRow - 1],
                (ScoreEntry{.speed = 120, .date = "23/12/2026", .errors = 2, .lesson = 5}));
    }
    // The row just above must be an older one: a result equal to it is placed below and not before
    // it.
    if (c.newRow > 1) {
      EXPECT_NE(p.state.pupil.scoreTable[c.newRow - 2].date, "23/12/2026");
    }
  }
}

TEST(ExerciseResult, TheArchiveIsRewrittenAfterEveryResult) {
  ExerciseProgram p;
  p.device.type(kEnter);
  showResult(p, typedPhrase(2));
  // The first result fills row 1 of an empty table. The seven lines after the table are the
  // fixture's settings, with the lesson third.
  std::string expected = "120,\"23/12/2026\",2,5\r\n" + testing::emptyScoreRows(9);
  expected += "0\r\n0\r\n5\r\n0\r\n0\r\n1\r\n1\r\n";
  EXPECT_EQ(p.archive(), expected);

  // A result that changes nothing still rewrites the file.
  ExerciseProgram silent;
  // No row can be beaten by 120, and the day's best of 500 is higher too, so neither the table nor
  // the message changes.
  silent.state.pupil.scoreTable = tableOfSpeeds({900, 900, 900, 900, 900, 900, 900, 900, 900, 900});
  silent.state.session.dayBestSpeed = 500;
  // Old contents that must disappear, which proves that the file was written again.
  testing::writeFileBytes(silent.directory.path() / "Marta.rec", "old");
  silent.device.type(kEnter);
  showResult(silent, typedPhrase(0));
  EXPECT_EQ(silent.text(5, 4, 32), std::string(32, ' '));
  // The first row is 22 bytes long, its CR LF included.
  EXPECT_EQ(silent.archive().substr(0, 22), "900,\"00/01/2026\",0,1\r\n");
}

TEST(ExerciseResult, TheBestOfTheDayIsKeptAcrossResults) {
  ExerciseProgram p;
  // Nothing gets into this table, so the message depends on the day's best alone: 120 against the
  // initial 0.
  p.state.pupil.scoreTable = tableOfSpeeds({900, 900, 900, 900, 900, 900, 900, 900, 900, 900});
  p.device.type(kEnter);
  showResult(p, typedPhrase());
  EXPECT_EQ(p.text(5, 4, 32), "     RECORD della giornata!!    ");

  ExerciseProgram slower;
  // A second program gives a clean screen; the table and the day's best are handed over as they
  // would last from one phrase to the next.
  slower.state.pupil.scoreTable = p.state.pupil.scoreTable;
  slower.state.session.dayBestSpeed = p.state.session.dayBestSpeed;
  slower.device.type(kEnter);
  // 30 characters in 30 seconds make 60 a minute, below the 120 carried over: no message, and the
  // best stays.
  showResult(slower, typedIn(30));
  EXPECT_EQ(slower.line(21), " velocità:  60  battute al minuto");
  EXPECT_EQ(slower.text(5, 4, 32), std::string(32, ' '));
  EXPECT_EQ(slower.state.session.dayBestSpeed, 120);
}

TEST(ExerciseResult, OnlyEnterAndFAnswerThePrompt) {
  ExerciseProgram ignoring;
  ignoring.device.press(kEscape);
  ignoring.device.type(" xn");
  ignoring.device.press(scanKey(scan::kF1));
  // Passing time is no answer either: the prompt waits for a key without a limit of its own.
  ignoring.device.elapse(5);
  showResultUntilPrompt(ignoring, typedPhrase());
  EXPECT_EQ(ignoring.line(21), " velocità:  120  battute al minuto");  // still waiting

  // Starts in half screen at 80 columns to show that F goes back to 40 columns and a cleared
  // screen in black on white. The x before it must be passed over.
  for (std::string end : {"f", "F"}) {
    ExerciseProgram p;
    p.state.pupil.settings.fullScreen = false;
    p.console.setWidth(80);
    p.device.type("x" + end);
    EXPECT_EQ(showResult(p, typedPhrase()), Next::mainMenu);
    EXPECT_EQ(p.console.width(), 40);
    // toText() ends each row with a line end and drops trailing blanks, so 25 line ends alone mean
    // an empty screen.
    EXPECT_EQ(p.screen().toText(), std::string(25, '\n'));
    EXPECT_EQ(p.cell(1, 1).foreground, 0);
    EXPECT_EQ(p.cell(1, 1).background, 7);
  }

  ExerciseProgram again;
  again.device.type("x" + kEnter);
  EXPECT_EQ(showResult(again, typedPhrase()), Next::phraseExercise);
  // The x was read and dropped and Enter was used once, so no key is left over for the next
  // phrase.
  EXPECT_TRUE(again.device.scriptEmpty());
}

TEST(ExerciseResult, TuneAndSignalsFollowTheSettings) {
  struct Case {
    bool music;
    bool signals;
  };
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(::testing::Message() << "music " << c.music << ", signals " << c.signals);
    ExerciseProgram p;
    p.state.pupil.settings.musicAfterScores = c.music;
    p.state.pupil.settings.scoreSignals = c.signals;
    p.state.session.dayBestSpeed = 500;  // no message: the tune plays all the same
    p.state.pupil.scoreTable = tableOfSpeeds({900, 900, 900, 900, 900, 900, 900, 900, 900, 900});
    p.device.type(kEnter);
    showResult(p, typedPhrase());

    // A second, fresh program plays what is expected, so the notes need not be listed here. With
    // music on, this relies on both programs picking the same random tune.
    testing::HeadlessProgram reference;
    if (c.music == 1) playRandomTune(reference.state.session.console);
    if (c.signals == 1) {
      // The signals come after this string even when no tune was played before them.
      reference.console.playTune("P1 P1");
      playScoreSignals(reference.state.session.console, 120);
    }
    EXPECT_EQ(notes(p.device.played()), notes(reference.device.played()));
    if (c.music == 1 || c.signals == 1) {
      // Two empty lists would be equal too, so with either setting on there must be some sound.
      EXPECT_FALSE(p.device.played().empty());
    }
  }
}

// The speed is characters times 60 over the seconds: 1800 / 15 is 120. The time never counts as
// less than 1/18 of a second, which avoids a division by zero and caps 30 characters at 1800 * 18
// = 32400.
TEST(ExerciseResult, TimeOfZeroOrBelowZeroGivesASaneSpeed) {
  struct Case {
    const char* name;
    double start;
    double end;
    float speed;
  };
  const Case cases[] = {
      {"15 seconds", 985, 1000, 120},
      {"18 seconds: exactly 100", 982, 1000, 100},
      {"within one clock step", 1000, 1000, 32400},
      {"less than one clock step", 1000, 1000.01, 32400},
  };
  for (const Case& c : cases) EXPECT_EQ(phraseSpeed(30, c.start, c.end), c.speed) << c.name;
}

// 1500 itself still counts as human. Two characters in no measurable time give 2 * 60 * 18 = 2160,
// which is over the limit, so even a very short phrase is caught.
TEST(ExerciseResult, HumanSpeedsEndAtFifteenHundredAMinute) {
  EXPECT_TRUE(isHumanResult(0));
  EXPECT_TRUE(isHumanResult(1500));
  EXPECT_FALSE(isHumanResult(1501));
  EXPECT_FALSE(isHumanResult(phraseSpeed(2, 1000, 1000))) << "two keys within one clock step";
}

// A pasted phrase: no record, no table row, no record of the day, no tune and no signals.
TEST(ExerciseResult, ASpeedNoPersonTypesIsShownAsNotValidAndKeptNowhere) {
  for (Variant variant : {Variant::standard, Variant::speech}) {
    ExerciseProgram p(variant);
    p.state.pupil.settings.musicAfterScores = true;
    p.state.pupil.settings.scoreSignals = true;
    // The speed of 32400 would beat both these rows and the day's best of 150 if it were allowed
    // to count.
    p.state.pupil.scoreTable = tableOfSpeeds({200, 190});
    p.state.session.dayBestSpeed = 150;
    // Start and end are the same moment, as when the whole phrase arrives at once.
    showResultUntilPrompt(p, typedIn(0));

    EXPECT_EQ(p.line(21), " velocità: oltre 1500 battute al minuto");
    EXPECT_EQ(p.line(22), " errori:    0");
    EXPECT_EQ(p.text(5, 4, 32), "       RISULTATO NON VALIDO     ");
    EXPECT_FALSE(p.cell(5, 10).blinks());
    // The speech variant keeps the normal text colour; the standard one shows the message in red.
    EXPECT_EQ(p.cell(5, 10).foreground, variant == Variant::speech ? 1 : 4);
    EXPECT_EQ(p.line(24).substr(0, 12), variant == Variant::speech ? "     INVIO C" : "     <INVIO>");
    EXPECT_EQ(p.state.pupil.scoreTable, tableOfSpeeds({200, 190}));
    EXPECT_EQ(p.state.session.dayBestSpeed, 150);
    EXPECT_TRUE(p.device.played().empty());
    EXPECT_EQ(p.archive().substr(0, 4), "200,") << "the archive still holds the table";
  }
}

TEST(ExerciseResult, SpeechVariantSaysItWithPausesAndACompliment) {
  ExerciseProgram p(Variant::speech);
  // 120 beats only the 110 on row 10, so the result enters the table without being a record.
  p.state.pupil.scoreTable = tableOfSpeeds({200, 190, 180, 170, 160, 150, 140, 130, 125, 110});
  showResultUntilPrompt(p, typedPhrase(1));
  EXPECT_EQ(p.line(21), " velocità:  120  battute al minuto");  // over "Frase completa"
  EXPECT_EQ(p.line(22), " errori:    1");
  EXPECT_EQ(p.line(5), "        ENTRI IN CLASSIFICA!");
  EXPECT_EQ(p.line(6), " Complimenti, Marta!");
  EXPECT_EQ(p.line(24), "     INVIO Continua..      F Fine");
  // All these texts are in the plain colours, with none of the blinking or the red background of
  // the standard screen.
  for (auto [row, column] : {std::pair{21, 2}, {5, 9}, {6, 2}, {24, 6}}) {
    EXPECT_EQ(p.cell(row, column).foreground, 1) << row;
    EXPECT_EQ(p.cell(row, column).background, 7) << row;
  }
  // With no keys scripted, the clock moves only through the pauses. The two of 3 seconds belong to
  // the message and the compliment: the result without a message, below, takes just 2 + 4 + 2.
  EXPECT_DOUBLE_EQ(p.console.clockSeconds(), kEndClock + 2 + 4 + 2 + 3 + 3);
  EXPECT_EQ(p.state.pupil.scoreTable[9].speed, 120);

  ExerciseProgram silent(Variant::speech);
  silent.state.pupil.scoreTable = tableOfSpeeds({900, 900, 900, 900, 900, 900, 900, 900, 900, 900});
  silent.state.session.dayBestSpeed = 500;
  showResultUntilPrompt(silent, typedPhrase());
  EXPECT_EQ(silent.line(5), "");
  EXPECT_EQ(silent.line(6), "");
  EXPECT_DOUBLE_EQ(silent.console.clockSeconds(), kEndClock + 2 + 4 + 2);

  ExerciseProgram ofTheDay(Variant::speech);
  // This table was left unchanged by the run above, so 120 stays out of it, but it beats the new
  // program's day's best of 0.
  ofTheDay.state.pupil.scoreTable = silent.state.pupil.scoreTable;
  showResultUntilPrompt(ofTheDay, typedPhrase());
  EXPECT_EQ(ofTheDay.line(5), "        RECORD della giornata!!");
  EXPECT_EQ(ofTheDay.line(6), " Complimenti, Marta!");
}

TEST(ExerciseResult, SpeechVariantInHalfScreenComplimentsOverTheSpeedRow) {
  ExerciseProgram p(Variant::speech);
  p.state.pupil.settings.fullScreen = false;
  p.console.setWidth(80);
  showResultUntilPrompt(p, typedPhrase());
  EXPECT_EQ(p.text(4, 4, 32), "     NUOVO RECORD ASSOLUTO!!    ");
  // The compliment goes on the row after the message, which in half screen is the speed row. It
  // covers the first 20 columns, and the end of "battute al minuto" remains from column 21.
  EXPECT_EQ(p.line(5), " Complimenti, Marta!tute al minuto");
}

}  // namespace
}  // namespace quarvento
