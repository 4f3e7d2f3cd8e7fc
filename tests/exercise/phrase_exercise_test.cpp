#include <gtest/gtest.h>

#include "console/colours.h"
#include "keyboard/key_names.h"
#include "tests/exercise/exercise_fixture.h"

namespace quarvento {
namespace {

using testing::ExerciseProgram;
using testing::kEnter;

using namespace colour;

// Where the picture draws the keys the tests look at (upper-left cells).
struct At {
  int row;
  int column;
};
constexpr At kKeyA{12, 9};
constexpr At kKeyL{12, 25};
constexpr At kKeyS{12, 11};
constexpr At kRightShift{14, 30};
constexpr At kLeftShift{14, 5};
constexpr At kSpaceBar{16, 13};
constexpr At kEnterKey{10, 32};

void expectColours(const ExerciseProgram& p, At at, int foreground, int background) {
  const Cell& cell = p.cell(at.row, at.column);
  EXPECT_EQ(cell.foreground, foreground) << "at " << at.row << "," << at.column;
  EXPECT_EQ(cell.background, background) << "at " << at.row << "," << at.column;
}

TEST(PhraseExercise, PlainTypingIsTimedFromTheFirstKeyAndEchoedUnderThePhrase) {
  ExerciseProgram p;
  const std::string phrase = "la sala della fase falsa di la";
  ASSERT_EQ(phrase.size(), 30u);
  p.device.elapse(40);  // the pupil reads the phrase first: not timed
  p.device.type(phrase.substr(0, 1));
  p.device.elapse(15);
  p.device.type(phrase.substr(1));
  p.device.type(kEnter);

  EXPECT_EQ(p.run(phrase), Next::phraseExercise);

  EXPECT_EQ(p.line(2), " " + phrase);
  expectColours(p, {2, 2}, 1, 7);
  EXPECT_EQ(p.line(3), " " + phrase);
  expectColours(p, {3, 2}, 0, 7);
  EXPECT_EQ(p.line(21), " velocità:  120  battute al minuto");
  EXPECT_EQ(p.line(22), " errori:    0");
}

// While the pupil thinks the program sleeps: a minute before the first key and a minute
// in the middle of the phrase wake it no more than the keys do, plain or guided.
TEST(PhraseExercise, NothingWakesTheProgramWhileThePupilThinks) {
  for (bool guided : {false, true}) {
    ExerciseProgram p;
    p.state.pupil.settings.keyBlink = guided;
    const std::string phrase = "la sala";
    p.device.elapse(60);
    p.device.type("la s");
    p.device.elapse(60);
    p.device.type("ala" + kEnter);
    p.run(phrase);
    EXPECT_EQ(p.line(22), " errori:    0") << "guided " << guided;
    // A wait for each key, a few for the result; polling would wake it twice a second.
    EXPECT_LE(p.device.waits(), static_cast<int>(phrase.size()) + 1 + 10) << "guided " << guided;
  }
}

// The wall clock may be set back or forward while a phrase is typed (a time server just
// after boot, summer time, a hand-set clock, midnight): the speed, a record for good, is
// timed by the steady clock and stays as typed.
TEST(PhraseExercise, AStepOfTheWallClockDuringAPhraseChangesNoSpeed) {
  struct Case {
    const char* name;
    double clockAtStart;  // seconds since midnight
    double step;
  };
  const Case cases[] = {{"set back an hour", 36000, -3600},
                        {"set forward an hour", 36000, 3600},
                        {"across midnight", 86400 - 5, 0},
                        {"set back across midnight", 30, -60}};
  const std::string phrase = "la sala della fase falsa di la";
  for (const Case& c : cases) {
    ExerciseProgram p;
    p.device.setClock(c.clockAtStart);
    p.device.elapse(2);
    p.device.type(phrase.substr(0, 10));
    p.device.elapse(7.5);
    p.device.stepWallClock(c.step);
    p.device.elapse(7.5);
    p.device.type(phrase.substr(10));
    p.device.type(kEnter);
    EXPECT_EQ(p.run(phrase), Next::phraseExercise) << c.name;
    EXPECT_EQ(p.line(21), " velocità:  120  battute al minuto") << c.name;
    EXPECT_EQ(p.archive().substr(0, 4), "120,") << c.name;
  }
}

TEST(PhraseExercise, WrongKeysAreCountedAndNeverAccepted) {
  ExerciseProgram p;
  p.device.elapse(30);
  p.device.type("A");  // a wrong first key starts the clock
  p.device.elapse(6);
  p.device.press(kEscape);
  p.device.press(kBackspace);
  p.device.press(scanKey(scan::kUp));
  p.device.press(scanKey(scan::kLeft));
  p.device.press(scanKey(scan::kF1));
  p.device.type(kEnter);
  p.device.type(" s");  // the space and the next character are wrong as well
  p.device.type("as");
  p.device.type(kEnter);

  p.run("as");

  EXPECT_EQ(p.line(3), " as");
  EXPECT_EQ(p.line(22), " errori:    9");
  EXPECT_EQ(p.line(21), " velocità:  20  battute al minuto");
}

TEST(PhraseExercise, PlainTypingWithoutSoundsLeavesThePictureAndTheSpeakerAlone) {
  ExerciseProgram p;
  p.device.elapse(1);
  p.runUntilKeysEnd("dal");
  std::vector<Cell> before = p.picture();

  ExerciseProgram typed;
  typed.device.elapse(1);
  typed.device.type("xdyal");
  typed.runUntilKeysEnd("dal");  // the result follows; its prompt waits for a key
  EXPECT_EQ(typed.line(3), " dal");
  EXPECT_EQ(typed.picture(), before);
  EXPECT_TRUE(typed.device.played().empty());
}

TEST(PhraseExercise, SoundsFollowTheBeepMode) {
  struct Case {
    BeepMode beepMode;
    std::vector<std::string> expected;  // "tone" for the wrong-key tone, "beep" for the key beep
  };
  const Case cases[] = {
      {BeepMode::off, {}},
      {BeepMode::everyKey, {"tone", "beep", "beep"}},
      {BeepMode::wrongKeysOnly, {"tone"}},
  };
  for (const Case& c : cases) {
    ExerciseProgram p;
    p.state.pupil.settings.beepMode = c.beepMode;
    p.device.type("xas");
    p.runUntilKeysEnd("as");

    testing::HeadlessProgram reference;
    for (const std::string& sound : c.expected) {
      if (sound == "tone") reference.console.playTune("O1L4C");
      if (sound == "beep") reference.console.beep();
    }
    std::vector<Note> played, expected;
    for (const PlayedNote& n : p.device.played()) played.push_back(n.note);
    for (const PlayedNote& n : reference.device.played()) expected.push_back(n.note);
    EXPECT_EQ(played, expected) << "beepMode " << static_cast<int>(c.beepMode);
  }
}

TEST(PhraseExercise, KeyBeepsDoNotSlowTheMeasuredSpeed) {
  ExerciseProgram p;
  p.state.pupil.settings.beepMode = BeepMode::everyKey;
  const std::string phrase = "la sala della fase falsa di la";
  p.typeTimed(phrase, 0.5);  // 29 gaps of half a second: 14.5 s
  p.device.type(kEnter);
  p.run(phrase);
  EXPECT_EQ(p.line(21), " velocità:  124  battute al minuto");
}

// Guided typing at the moments that matter: before the first key, after a right key,
// after a wrong space.
TEST(PhraseExercise, GuidedTypingBlinksTheExpectedKeyWithItsShiftThenDrawsItSteady) {
  ExerciseProgram waiting;
  waiting.state.pupil.settings.keyBlink = true;
  waiting.device.elapse(0.1);
  waiting.runUntilKeysEnd("Al");
  expectColours(waiting, kKeyA, kBlinkingBlack, 15);
  expectColours(waiting, kRightShift, kBlinkingBlack, 15);
  expectColours(waiting, kLeftShift, 1, 7);  // as the picture was drawn
  EXPECT_EQ(waiting.line(3), "");

  ExerciseProgram typedA;
  typedA.state.pupil.settings.keyBlink = true;
  typedA.device.type("A");
  typedA.device.elapse(0.1);
  typedA.runUntilKeysEnd("Al");
  expectColours(typedA, kKeyA, 1, 15);
  expectColours(typedA, kRightShift, 1, 15);
  expectColours(typedA, kKeyL, kBlinkingBlack, 15);
  EXPECT_EQ(typedA.line(3), " A");
  expectColours(typedA, {3, 2}, 1, 7);

  ExerciseProgram wrongSpace;
  wrongSpace.state.pupil.settings.keyBlink = true;
  wrongSpace.device.type("A ");
  wrongSpace.runUntilKeysEnd("Al");
  expectColours(wrongSpace, kSpaceBar, kBlinkingBlack, 7);
  expectColours(wrongSpace, kKeyL, kBlinkingBlack, 15);
  EXPECT_EQ(wrongSpace.line(3), " A");

  ExerciseProgram done;
  done.state.pupil.settings.keyBlink = true;
  done.device.type("A l" + kEnter);
  done.run("Al");
  EXPECT_EQ(done.line(3), " Al");
  EXPECT_EQ(done.line(22), " errori:    1");
  expectColours(done, kSpaceBar, kBlinkingBlack, 7);  // the wrong key stays shown
  expectColours(done, kKeyL, 1, 15);
}

TEST(PhraseExercise, GuidedTypingShowsWrongKeysWithTheirShiftAndDrawsNoOtherKeys) {
  ExerciseProgram p;
  p.state.pupil.settings.keyBlink = true;
  p.device.elapse(0.1);
  p.runUntilKeysEnd("s");
  std::vector<Cell> waiting = p.picture();

  ExerciseProgram wrong;
  wrong.state.pupil.settings.keyBlink = true;
  wrong.device.elapse(0.1);
  wrong.device.press(kEscape);
  wrong.device.press(scanKey(scan::kDown));
  wrong.device.press(kBackspace);
  wrong.runUntilKeysEnd("s");
  EXPECT_EQ(wrong.picture(), waiting);

  ExerciseProgram shifted;
  shifted.state.pupil.settings.keyBlink = true;
  shifted.device.type("N");  // a right-hand capital: the left Shift goes with it
  shifted.runUntilKeysEnd("s");
  expectColours(shifted, {14, 20}, kBlinkingBlack, 15);
  expectColours(shifted, kLeftShift, kBlinkingBlack, 15);
  expectColours(shifted, kKeyS, kBlinkingBlack, 15);
}

// The Shift of the other hand: H, Y, the 7 under "/" and the apostrophe under "?" are the
// right hand's, so they blink with the left Shift; G, T and 6 are the left hand's and blink
// with the right one.
TEST(PhraseExercise, GuidedTypingBlinksTheShiftOfTheHandThatDoesNotTypeTheKey) {
  struct Case {
    std::string expected;
    At key;
    bool leftShift;
  };
  const Case cases[] = {{"H", {12, 19}, true},  {"Y", {10, 18}, true}, {"/", {8, 19}, true},
                        {"N", {14, 20}, true},  {"G", {12, 17}, false}, {"T", {10, 16}, false},
                        {"&", {8, 17}, false},  {"B", {14, 18}, false}, {"?", {8, 27}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ExerciseProgram p;
    p.state.pupil.settings.keyBlink = true;
    p.device.elapse(0.1);
    p.runUntilKeysEnd(c.expected);
    expectColours(p, c.key, kBlinkingBlack, 15);
    expectColours(p, c.leftShift ? kLeftShift : kRightShift, kBlinkingBlack, 15);
    expectColours(p, c.leftShift ? kRightShift : kLeftShift, 1, 7);  // as drawn
  }
}

// The question mark and the apostrophe share a key: only the question mark takes a Shift.
TEST(PhraseExercise, GuidedTypingShowsNoShiftForTheApostropheOfTheQuestionMarksKey) {
  ExerciseProgram p;
  p.state.pupil.settings.keyBlink = true;
  p.device.elapse(0.1);
  p.runUntilKeysEnd("'");
  expectColours(p, {8, 27}, kBlinkingBlack, 15);
  expectColours(p, kLeftShift, 1, 7);  // as drawn
  expectColours(p, kRightShift, 1, 7);
}

// Sixty wrong keys in a burst: one tone, and the result as soon as the phrase is done,
// in the foreground mode a fresh console plays in, where every tone holds the exercise.
TEST(PhraseExercise, MashedWrongKeysSoundOneToneAndHoldNothing) {
  for (bool keyBlink : {false, true}) {
    SCOPED_TRACE(keyBlink ? "guided" : "plain");
    ExerciseProgram p;
    p.state.pupil.settings.beepMode = BeepMode::wrongKeysOnly;
    p.state.pupil.settings.keyBlink = keyBlink;
    p.device.type("a" + std::string(60, 'x') + "l");
    p.device.elapse(1);
    p.device.type(kEnter);
    double start = p.device.steadySeconds();
    EXPECT_EQ(p.run("al"), Next::phraseExercise);
    EXPECT_EQ(p.line(22), " errori:    60");
    EXPECT_EQ(p.device.played().size(), 1u);
    EXPECT_LT(p.device.steadySeconds() - start, 1.5) << "the burst is answered at once";

    // Once the tone has sounded, the next wrong key has one of its own.
    ExerciseProgram later;
    later.state.pupil.settings.beepMode = BeepMode::wrongKeysOnly;
    later.state.pupil.settings.keyBlink = keyBlink;
    later.device.type("x");
    later.device.elapse(1);
    later.device.type("x");
    later.runUntilKeysEnd("a");
    EXPECT_EQ(later.device.played().size(), 2u);
  }
}

TEST(PhraseExercise, LessonTwentyEightEndsOnlyWithEnter) {
  for (bool keyBlink : {false, true}) {
    SCOPED_TRACE(keyBlink ? "guided" : "plain");
    ExerciseProgram waiting;
    waiting.state.pupil.lessonNumber = 28;
    waiting.state.pupil.settings.keyBlink = keyBlink;
    waiting.device.type("as");
    waiting.device.elapse(0.1);
    waiting.device.type("x");
    waiting.runUntilKeysEnd("as" + kEnter);
    EXPECT_EQ(waiting.line(21), "");  // no result yet
    if (keyBlink) expectColours(waiting, kEnterKey, kBlinkingBlack, 15);

    ExerciseProgram done;
    done.state.pupil.lessonNumber = 28;
    done.state.pupil.settings.keyBlink = keyBlink;
    done.device.type("asx" + kEnter + kEnter);
    EXPECT_EQ(done.run("as" + kEnter), Next::phraseExercise);
    EXPECT_EQ(done.line(2), " as");  // the Enter is typed, not shown
    EXPECT_EQ(done.line(3), " as");  // and leaves nothing visible
    EXPECT_EQ(done.line(22), " errori:    1");
    if (keyBlink) expectColours(done, kEnterKey, 1, 15);
  }
}

TEST(PhraseExercise, GuidedTypingAcceptsACharacterWithoutAPlaceAndDrawsNothingForIt) {
  ExerciseProgram p;
  p.state.pupil.settings.keyBlink = true;
  p.device.type("a");
  p.device.elapse(0.1);
  p.runUntilKeysEnd("a\xE1");
  std::vector<Cell> afterA = p.picture();

  ExerciseProgram done;
  done.state.pupil.settings.keyBlink = true;
  done.device.type("a");
  done.device.elapse(0.1);
  done.device.type("\xE1" + kEnter);
  done.run("a\xE1");
  EXPECT_EQ(done.line(3), " aß");
  EXPECT_EQ(done.line(22), " errori:    0");
  EXPECT_EQ(done.picture(), afterA);
}

TEST(PhraseExercise, TheCopyTakesTheColourOfTheVariantAndTheWayOfTyping) {
  struct Case {
    Variant variant;
    bool keyBlink;
    int foreground;
  };
  const Case cases[] = {{Variant::standard, false, 0},
                        {Variant::standard, true, 1},
                        {Variant::speech, false, 4},
                        {Variant::speech, true, 4}};
  for (const Case& c : cases) {
    ExerciseProgram p(c.variant);
    p.state.pupil.settings.keyBlink = c.keyBlink;
    p.device.type("x");  // lost in the speech variant, wrong in the standard one
    p.device.elapse(1);
    p.device.type("a");
    p.runUntilKeysEnd("a");
    EXPECT_EQ(p.line(3), " a");
    expectColours(p, {3, 2}, c.foreground, 7);
  }
}

// A key typed during the presentation ends it and is the first key typed (here a wrong
// one, told and counted); a key typed ahead of the next character is served too.
TEST(PhraseExercise, SpeechVariantServesTheKeyOfThePresentationAndKeysTypedAhead) {
  ExerciseProgram p(Variant::speech);
  p.device.type("x");
  p.device.elapse(1);
  p.device.type("a");
  p.device.type("q");  // typed ahead of the next character: a wrong key
  p.device.elapse(1);
  p.device.type("s");
  p.device.type(kEnter);

  EXPECT_EQ(p.run("as"), Next::phraseExercise);

  EXPECT_EQ(p.line(1), "as");
  expectColours(p, {1, 1}, 1, 7);
  EXPECT_EQ(p.line(3), " as");
  expectColours(p, {3, 2}, 4, 7);
  EXPECT_EQ(p.line(22), " errori:    2");
  EXPECT_EQ(p.line(21), " velocità:  60  battute al minuto") << "timed from the x";
  EXPECT_FALSE(p.state.session.phraseKeysTold) << "the presentation was cut before the keys were told";

  // Typed in one burst, marks and all: every key is served, none is lost to the names.
  ExerciseProgram burst(Variant::speech);
  burst.state.session.phraseKeysTold = true;
  burst.device.elapse(20);
  burst.device.type("S\x8D, l'ala.\r");
  EXPECT_EQ(burst.run("S\x8D, l'ala."), Next::phraseExercise);
  EXPECT_EQ(burst.line(3), " S\u00ec, l'ala.");
  EXPECT_EQ(burst.line(22), " errori:    0");
}

// The keys that help while typing are told in the first phrase only.
TEST(PhraseExercise, SpeechVariantPresentsThePhraseWithPausesAndLeavesItOnTheFirstRow) {
  ExerciseProgram p(Variant::speech);
  p.device.setClock(1000);
  p.runUntilKeysEnd("dalla sala");  // no key: the pauses run their full length
  EXPECT_DOUBLE_EQ(p.console.clockSeconds(), 1000 + 3 + 4 + 3 + 3 + 2);
  EXPECT_EQ(p.line(1), "dalla sala");
  EXPECT_EQ(p.line(2), "");
  EXPECT_TRUE(p.state.session.phraseKeysTold);

  ExerciseProgram next(Variant::speech);
  next.state.session.phraseKeysTold = true;
  next.device.setClock(1000);
  next.runUntilKeysEnd("dalla sala");
  EXPECT_DOUBLE_EQ(next.console.clockSeconds(), 1000 + 3 + 4 + 2);
}

// What a screen reader needs: the signs named below the phrase, a wrong key told in words
// on a line of its own that goes again, the cursor right after the copy throughout.
TEST(PhraseExercise, SpeechVariantNamesTheSignsAndTellsAWrongKeyInWords) {
  // (The screen-reader suite hears the wrong key's line; here it is gone by the end.)
  ExerciseProgram p(Variant::speech);
  p.device.elapse(20);
  p.device.type("S");
  p.device.elapse(3);
  p.device.type("x");
  p.device.elapse(3);
  p.device.type("\x8D");
  p.device.elapse(3);
  p.runUntilKeysEnd("S\x8D.");
  EXPECT_EQ(p.line(5), "Nella frase: S maiuscola, i accentata,");
  EXPECT_EQ(p.line(6), "punto");
  EXPECT_EQ(p.line(3), " S\u00ec");
  EXPECT_EQ(p.line(4), "") << "the lines of the keys are cleared";
  EXPECT_EQ(p.console.screen().cursorRow, 3);
  EXPECT_EQ(p.console.screen().cursorColumn, 4);
  EXPECT_TRUE(p.console.screen().cursorVisible);

  // What the message row says for each key, before it goes: the wrong key with the key
  // wanted first, a right key a reader cannot tell apart by its name.
  struct Case {
    std::string_view phrase;
    std::string_view keys;
    std::string_view told;
  };
  const Case cases[] = {
      {"la", "x", "ci vuole la l, non la x"},
      {"la", "L", "ci vuole la l, non la L maiuscola"},
      {"\x8A.", ".", "ci vuole la e accentata, non il punto"},
      {"a", "\r", "ci vuole la a, non l'invio"},
      {"S\x8D" "a", "S", "S maiuscola"},
      {"\x8D" "a", "\x8D", "i accentata"},
      {"a a", "a ", "spazio"},
      {"a,a", "a,", "virgola"},
      {"la", "l", ""},
  };
  for (const Case& c : cases) {
    ExerciseProgram told(Variant::speech);
    told.state.session.phraseKeysTold = true;
    told.device.watchRow(4);
    told.device.elapse(20);
    for (char key : c.keys) {
      told.device.press(key);
      told.device.elapse(3);
    }
    told.runUntilKeysEnd(c.phrase);
    std::vector<std::string> expected = {""};
    if (!c.told.empty()) expected.push_back(std::string(c.told));
    if (!c.told.empty()) expected.push_back("");
    EXPECT_EQ(told.device.rowTexts(), expected) << c.phrase << " " << c.keys;
  }

  // A key typed at once ends the wrong key's line: a second for the two keys, as without it.
  ExerciseProgram timed(Variant::speech);
  timed.device.elapse(20);
  timed.device.type("a");
  timed.device.elapse(0.5);
  timed.device.type("x");
  timed.device.elapse(0.5);
  timed.device.type("s");
  timed.device.type(kEnter);
  EXPECT_EQ(timed.run("as"), Next::phraseExercise);
  EXPECT_EQ(timed.line(21), " velocit\u00e0:  120  battute al minuto");
  EXPECT_EQ(timed.line(22), " errori:    1");
  EXPECT_EQ(timed.line(4), "") << "the result's rows are clean";
}

// The marks of a phrase full of them, all named in order on as many rows as they take:
// above the picture, then below it.
TEST(PhraseExercise, SpeechVariantNamesEveryMarkOnTheRowsItNeeds) {
  ExerciseProgram p(Variant::speech);
  p.state.session.phraseKeysTold = true;
  p.device.elapse(20);
  p.runUntilKeysEnd("Citt\x85? S\x8D! L\x85, perch\x82 no; ciao.");
  EXPECT_EQ(p.line(5), "Nella frase: C maiuscola, a accentata,");
  EXPECT_EQ(p.line(6), "punto interrogativo, S maiuscola,");
  EXPECT_EQ(p.line(20), "i accentata, punto esclamativo,");
  EXPECT_EQ(p.line(21), "L maiuscola, a accentata, virgola,");
  EXPECT_EQ(p.line(22), "e con accento acuto, punto e virgola,");
  EXPECT_EQ(p.line(23), "punto");
  EXPECT_EQ(p.line(24), "");

  // More than the rows hold comes in parts, each left for its reading or until a key.
  ExerciseProgram parts(Variant::speech);
  parts.state.session.phraseKeysTold = true;
  parts.device.setClock(1000);
  parts.runUntilKeysEnd("?!?!?!?!?!?!?!?!?!?!?!");
  // Twelve rows: the second part holds rows 8 to 12.
  EXPECT_EQ(parts.line(5), "punto esclamativo, punto interrogativo,") << "the second part";
  EXPECT_EQ(parts.line(22), "punto esclamativo");
  EXPECT_EQ(parts.line(23), "");
  EXPECT_GT(parts.console.clockSeconds(), 1000 + 3 + 4 + 2 + 10) << "the first part's reading";
}

// Tab reads the rest of the phrase with its marks, Backspace names the key to type; neither
// is an error, and only the speech variant takes Tab from a browser, while a phrase is typed.
TEST(PhraseExercise, SpeechVariantReadsTheRestOnTabAndNamesTheNextKeyOnBackspace) {
  ExerciseProgram p(Variant::speech);
  p.state.session.phraseKeysTold = true;
  p.device.elapse(20);
  p.device.type("S");
  p.device.elapse(3);
  p.device.type("\t");
  p.device.elapse(3);
  p.runUntilKeysEnd("S\x8D, l'ala.");
  EXPECT_EQ(p.line(5), "Resto: \u00ec, i accentata, virgola. l ala,");
  EXPECT_EQ(p.line(6), "apostrofo, punto.");
  EXPECT_EQ(p.line(20), "");
  EXPECT_TRUE(p.device.tabTaken());

  ExerciseProgram next(Variant::speech);
  next.state.session.phraseKeysTold = true;
  next.device.elapse(20);
  next.device.type("S");
  next.device.elapse(3);
  next.device.press(kBackspace);
  next.device.watchRow(4);
  next.runUntilKeysEnd("S\x8D, l'ala.");
  EXPECT_EQ(next.device.rowTexts(),
            (std::vector<std::string>{"", "S maiuscola", "", "prossimo tasto: i accentata", ""}));

  ExerciseProgram typed(Variant::speech);
  typed.state.session.phraseKeysTold = true;
  typed.device.elapse(20);
  for (Key key : {Key('a'), Key(kTab), Key(kBackspace), Key(' '), Key('s')}) {
    typed.device.press(key);
    typed.device.elapse(3);
  }
  typed.device.type("\r");
  EXPECT_EQ(typed.run("a s"), Next::phraseExercise);
  EXPECT_EQ(typed.line(22), " errori:    0");
  EXPECT_FALSE(typed.device.tabTaken()) << "given back with the phrase";

  ExerciseProgram standard;
  standard.device.type("a\ts");
  standard.device.type(kEnter);
  EXPECT_EQ(standard.run("as"), Next::phraseExercise);
  EXPECT_EQ(standard.line(22), " errori:    1") << "a key like any other";
  EXPECT_FALSE(standard.device.tabTaken());
}

// A piece of a phrase as it is said: each word, then its marks; a blank first is named.
TEST(SpokenPhrasePart, NamesTheMarksAfterEachWord) {
  EXPECT_EQ(spokenPhrasePart("S\x8D, l'ala."), "S\x8D, S maiuscola, i accentata, virgola. l ala, apostrofo, punto.");
  EXPECT_EQ(spokenPhrasePart(" casa"), "spazio. casa.");
  EXPECT_EQ(spokenPhrasePart("? no"), "punto interrogativo. no.");
  EXPECT_EQ(spokenPhrasePart(""), "");
}

TEST(PhraseExercise, HalfScreenRunsInEightyColumnsWithTheSameLayout) {
  ExerciseProgram p;
  p.state.pupil.settings.fullScreen = false;
  p.device.type("dal");
  p.device.type("f");
  EXPECT_EQ(p.run("dal"), Next::mainMenu);
  EXPECT_EQ(p.console.width(), 40);  // back to the menu's width

  ExerciseProgram typing;
  typing.state.pupil.settings.fullScreen = false;
  typing.typeTimed("dal", 0.5);
  typing.runUntilKeysEnd("dal");
  EXPECT_EQ(typing.console.width(), 80);
  EXPECT_EQ(typing.line(2), " dal");
  EXPECT_EQ(typing.line(3), " dal");
  EXPECT_EQ(typing.text(5, 2, 9), "velocità:");
  EXPECT_EQ(typing.text(6, 2, 7), "errori:");
  EXPECT_EQ(typing.text(4, 4, 32), "     NUOVO RECORD ASSOLUTO!!    ");
  EXPECT_EQ(typing.line(21), "");
}

TEST(PhraseExercise, AnEmptyPhraseGoesBackToTheMenuOnAClearedScreen) {
  struct Case {
    std::string phrase;
    bool fullScreen;
    int width;
  };
  const Case cases[] = {{"", true, 40}, {kEnter, true, 40}, {"", false, 80}};
  for (const Case& c : cases) {
    ExerciseProgram p;
    p.state.pupil.settings.fullScreen = c.fullScreen;
    EXPECT_EQ(p.run(c.phrase), Next::resumeMainMenu);
    EXPECT_EQ(p.console.width(), c.width);
    EXPECT_EQ(p.screen().toText(), std::string(25, '\n'));
    EXPECT_EQ(p.console.cursorRow(), 1);
    EXPECT_EQ(p.console.cursorColumn(), 1);
  }
}

TEST(PhraseExercise, APhraseLongerThanTheScreenIsCutAtItsLastColumn) {
  ExerciseProgram p;
  const std::string phrase(45, 'a');
  p.device.type(std::string(39, 'a'));
  p.device.type(kEnter);
  p.run(phrase);
  EXPECT_EQ(p.line(2), " " + std::string(39, 'a'));
  EXPECT_EQ(p.line(3), " " + std::string(39, 'a'));
  EXPECT_EQ(p.line(4), "");
  EXPECT_EQ(p.text(21, 2, 9), "velocità:");
}

TEST(PhraseExercise, PhraseForScreenKeepsWhatTheCopyHasRoomFor) {
  struct Case {
    std::string phrase;
    int columns;
    std::string expected;
  };
  const Case cases[] = {
      {std::string(35, 'a'), 40, std::string(35, 'a')},
      {std::string(39, 'a'), 40, std::string(39, 'a')},
      {std::string(40, 'a'), 40, std::string(39, 'a')},
      {std::string(45, 'a') + "\r", 40, std::string(38, 'a') + "\r"},
      {std::string(38, 'a') + "\r", 40, std::string(38, 'a') + "\r"},
      {std::string(45, 'a'), 80, std::string(45, 'a')},
      {std::string(90, 'a'), 80, std::string(79, 'a')},
  };
  for (const Case& c : cases)
    EXPECT_EQ(phraseForScreen(c.phrase, c.columns), c.expected)
        << c.phrase.size() << " characters in " << c.columns << " columns";
}

}  // namespace
}  // namespace quarvento
