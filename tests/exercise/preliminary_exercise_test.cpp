/*
 * Runs the drill on a scripted headless device and checks which screens appeared, when they
 * appeared and which notes were played. The drill picks its targets at random, so a test first
 * replays the choice on a twin with the same lesson and seed, then queues those keys. The run goes
 * on until the script is empty and throws, or until a stop key makes it return. Tests then read
 * the final screen for what stays, and the recorded frames for what was shown and erased again.
 * Seed and lesson must match between twin and drill, or the scripted keys turn into wrong keys.
 */
#include "exercise/preliminary_exercise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "keyboard/keyboard_picture.h"
#include "navigation/main_menu.h"
#include "navigation/startup.h"
#include "posix_storage/posix_storage.h"
#include "session/key_table.h"
#include "tests/support/headless_device.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

// The letters j, k, w, x and y are absent, which is why tests can use k as a sure wrong key.
constexpr std::string_view kLetters = "asdflghioeprtuncmzqvb";
using testing::kEnter;
// The target shows in its box this long after the box is drawn; a poll waits 20 ms.
constexpr double kTargetAfter = 1.0;

// Keeps every screen the pupil was shown, with the time it was shown.
class RecordingDevice : public HeadlessDevice {
 public:
  // One screen and its time. The screen is copied, so later drawing on the console does not change
  // what was recorded.
  struct Frame {
    double seconds = 0;
    Screen screen;
    // Rows and columns count from 1, hence column - 1. The cut is made on the code page 437 text,
    // where one byte is one cell; after conversion a frame character takes three bytes and the
    // offsets would no longer match.
    std::string text(int row, int column, int cells) const {
      return cp437::toUtf8(screen.rowText(row).substr(column - 1, cells));
    }
  };
  void show(const Screen& screen) override {
    HeadlessDevice::show(screen);
    // Stamped with the device's own clock, so differences between frames can be compared with the
    // waits the drill makes.
    frames.push_back(Frame{.seconds = steadySeconds(), .screen = screen});
  }
  // In the order shown, so a search from the front finds the earliest match.
  std::vector<Frame> frames;
};

// A whole program with one lesson set up and its device exposed. Keys and settings must be put in
// place after construction and before the run, because the run consumes the script to its end.
struct Drill {
  explicit Drill(int lesson, double seed = 1, Variant variant = Variant::standard)
      : state(console, variant) {
    prepareProgram(state);
    state.pupil.lessonNumber = static_cast<std::int16_t>(lesson);
    state.pupil.settings.colourMonitor = true;
    console.setColour(1, 7, 1);
    console.clearScreen();
    // Seeding comes last, so the first random number taken after construction is the first one of
    // the seed's series. The twin relies on the same starting point.
    console.randomize(seed);
  }
  // Runs the drill until the script runs out.
  void runUntilScriptEnds() { EXPECT_THROW(runPreliminaryExercise(state), ScriptEnded); }

  const Cell& cell(int row, int column) const { return console.screen().at(row, column); }
  // Reads the screen as it stands now, usually after the run; for something already erased use
  // frameShowing.
  std::string text(int row, int column, int cells) const {
    return cp437::toUtf8(console.screen().rowText(row).substr(column - 1, cells));
  }
  // The first recorded screen that shows the text at the place, if any.
  std::optional<RecordingDevice::Frame> frameShowing(int row, int column,
                                                     const std::string& utf8) const {
    // The width is measured in cells, not UTF-8 bytes: "<┘" is four bytes long but covers two
    // cells.
    for (const auto& frame : device.frames)
      if (frame.text(row, column, static_cast<int>(cp437::fromUtf8(utf8).size())) == utf8)
        return frame;
    // Callers assert on the result before they use the frame, since reading an empty optional is
    // undefined.
    return std::nullopt;
  }

  // Declaration order matters: the console is built on the device and the directory, and the state
  // on the console, so each must exist before the next.
  RecordingDevice device;
  PosixStorage directory;
  Console console{device, device, directory};
  ProgramState state;
};

// Predicts the drill's targets by calling its chooser directly. This holds as long as the drill
// takes no other random numbers in between. The strings come back in code page 437, so they can be
// typed as they are but need toUtf8 before a comparison with screen text.
std::vector<std::string> targetsDrawn(int lesson, double seed, int count) {
  Drill twin(lesson, seed);
  DrillRun run = startDrill(lesson);
  std::vector<std::string> targets;
  for (int i = 0; i < count; ++i)
    targets.push_back(chooseDrillTarget(twin.state.session.console, twin.state.session.keyTable,
                                        twin.state.pupil.lessonNumber, run));
  return targets;
}

// A seed whose first trial asks for the target, so a test can script the pupil's keys.
double seedStartingWith(int lesson, const std::string& target) {
  // Tries the seeds in order, so a given lesson and target lead to the same seed in every run.
  // Each try builds a fresh twin, which keeps one seed from influencing the next.
  for (int seed = 1; seed < 10000; ++seed)
    if (targetsDrawn(lesson, seed, 1).front() == target) return seed;
  // Records the failure without stopping; the 0 returned afterwards only lets the caller carry on
  // in a test that has already failed.
  ADD_FAILURE() << "no seed starts lesson " << lesson << " with " << target;
  return 0;
}

// Queues the keys with no time between them. A test that needs a pause must call elapse before or
// after the series.
void typeSeries(HeadlessDevice& device, const std::vector<std::string>& targets) {
  for (const std::string& target : targets) device.type(target);
}

// In code page 437, 220 is the lower half block and 223 the upper one, so together they fill a key
// that straddles two rows. The row given is the upper of the two, and black must be its colour.
bool isSolidKey(const Screen& screen, int row, int column) {
  return screen.at(row, column).code == 220 && screen.at(row + 1, column).code == 223 &&
         screen.at(row, column).foreground == 0;
}

// ---- the choice of the targets ----

using Shares = std::map<std::string, double>;

// Splits the total equally: five keys and a total of 0.5 give 0.1 each. The keys must differ,
// since a repeated one would overwrite its share and the sum would fall short.
Shares evenly(std::string_view keys, double total) {
  Shares shares;
  for (char key : keys) shares[std::string(1, key)] = total / static_cast<double>(keys.size());
  return shares;
}

// Works on its own copy and does not rescale the others, so the caller leaves room: shares adding
// up to 0.5 plus a key of 0.5 make 1.
Shares with(Shares shares, const std::string& key, double share) {
  shares[key] = share;
  return shares;
}

// The 21 letters, those named drawn half of the time as capitals.
Shares lettersWithCapitals(std::string_view capitalised) {
  Shares shares = evenly(kLetters, 1);
  for (char letter : capitalised) {
    std::string lower(1, letter);
    // The lower case is halved first and the capital then copies the result: a goes from 1/21 to
    // 1/42, and A gets 1/42 too. The sum stays 1.
    shares[lower] /= 2;
    shares[std::string(1, static_cast<char>(std::toupper(letter)))] = shares[lower];
  }
  return shares;
}

// The shares of a lesson must add up to 1, as they are multiplied by the number of draws to get
// the expected counts.
struct TargetMix {
  int lesson;
  Shares shares;
};

class DrillTargets : public ::testing::TestWithParam<TargetMix> {};

TEST_P(DrillTargets, FollowTheLessonsMix) {
  const TargetMix& mix = GetParam();
  // A multiple of 21, so a letter with a share of 1/21 is expected exactly 1000 times.
  constexpr int kDraws = 21000;
  std::map<std::string, int> counts;
  for (const std::string& target : targetsDrawn(mix.lesson, 7, kDraws)) ++counts[target];

  // Looks from the drawn side for targets that do not belong to the lesson; the loop after it
  // looks from the expected side for those drawn too rarely or too often.
  for (const auto& [target, count] : counts)
    EXPECT_TRUE(mix.shares.contains(target)) << "unexpected target " << cp437::toUtf8(target);
  for (const auto& [target, share] : mix.shares) {
    double expected = kDraws * share;
    // Five standard deviations of a binomial count. A share of 0.1 gives 2100 expected draws and a
    // margin of about 217.
    double spread = 5 * std::sqrt(expected * (1 - share));
    // A target that was never drawn is inserted here with count 0, so it fails the comparison
    // instead of being passed over.
    EXPECT_NEAR(counts[target], expected, spread) << cp437::toUtf8(target);
  }
}

// In lesson 23 the 26 characters of the string share one half, 1/52 each, and the comma takes the
// other half. The case name is built from the lesson number, so a lesson can appear only once.
INSTANTIATE_TEST_SUITE_P(
    Lessons, DrillTargets,
    ::testing::Values(
        TargetMix{1, evenly("asdfl", 1)}, TargetMix{2, with(evenly("asdfl", 0.5), "g", 0.5)},
        TargetMix{23, with(evenly("asdflghioeprtuncmzqvb\x95\x85\x97\x8A\x8D", 0.5), ",", 0.5)},
        // Each Shift lesson asks the capitals its Shift types: those of the other hand.
        TargetMix{26, lettersWithCapitals("asdfgertczqvb")},
        TargetMix{27, lettersWithCapitals("lhiopunm")},
        TargetMix{28, with(evenly(kLetters, 0.5), kEnter, 0.5)}),
    [](const auto& info) { return "Lesson" + std::to_string(info.param.lesson); });

// Each call builds its own twin, so equality shows that the seed alone decides the series and that
// nothing carries over between calls.
TEST(DrillTargets, SameSeedSameSeries) {
  EXPECT_EQ(targetsDrawn(26, 3, 10), targetsDrawn(26, 3, 10));
  EXPECT_NE(targetsDrawn(26, 3, 10), targetsDrawn(26, 4, 10));
}

// ---- the standard screen ----

enum class ShiftFlash { none, left, right };

// The key position is the upper cell of the key's solid block, as isSolidKey expects it.
struct Flash {
  std::string name;
  int lesson;
  std::string target;
  int keyRow, keyColumn;
  ShiftFlash shift;
};

class DrillFlash : public ::testing::TestWithParam<Flash> {};

// The target waits a second in its box, then its key (and Shift) flash while no key comes.
TEST_P(DrillFlash, ShowsTheTargetThenFlashesItsKey) {
  const Flash& flash = GetParam();
  Drill drill(flash.lesson, seedStartingWith(flash.lesson, flash.target));
  drill.device.elapse(kTargetAfter + 0.03);  // the key comes at the second poll
  drill.device.type(flash.target);
  drill.runUntilScriptEnds();

  const auto& frames = drill.device.frames;
  auto shown = drill.frameShowing(4, 20, cp437::toUtf8(flash.target));
  ASSERT_TRUE(shown);
  // Ends up as the time of the last empty box before the target. If the box is drawn over several
  // frames, the wait is thus counted from the latest of them.
  double emptyBoxSince = 0;
  for (const auto& frame : frames) {
    if (frame.seconds >= shown->seconds) break;
    if (frame.text(3, 18, 5) == "╔═══╗" && frame.text(4, 18, 5) == "║   ║")
      emptyBoxSince = frame.seconds;
  }
  EXPECT_NEAR(shown->seconds - emptyBoxSince, 1.0, 1e-9);

  // What is solid, at every change, from the moment the key turns solid.
  struct Step {
    double seconds;
    bool key, leftShift, rightShift;
  };
  std::vector<Step> steps;
  // Negative until the key is first seen solid; from then on it is the zero point for the times of
  // the steps.
  double flashStart = -1;
  for (const auto& frame : frames) {
    if (frame.seconds < shown->seconds) continue;
    // Cells (14, 5) and (14, 30) are the upper cells of the left and the right Shift key. The time
    // is filled in further down, once the zero point is known.
    Step step{0, isSolidKey(frame.screen, flash.keyRow, flash.keyColumn),
              isSolidKey(frame.screen, 14, 5), isSolidKey(frame.screen, 14, 30)};
    if (step.key && flashStart < 0) flashStart = frame.seconds;
    if (flashStart < 0) continue;
    step.seconds = frame.seconds - flashStart;
    // Points into the vector and is used only before the push_back, which may move the elements.
    const Step* last = steps.empty() ? nullptr : &steps.back();
    if (!last || last->key != step.key || last->leftShift != step.leftShift ||
        last->rightShift != step.rightShift)
      steps.push_back(step);
  }
  // Without Shift the key is solid for 0.25 s. With Shift the key is solid alone for 0.25 s, then
  // together with Shift for 0.30 s, and both are released at 0.55 s. The size check below also
  // proves that there was no second flash.
  std::vector<Step> expected = {{0, true, false, false}, {0.25, false, false, false}};
  if (flash.shift != ShiftFlash::none)
    expected = {{0, true, false, false},
                {0.25, true, flash.shift == ShiftFlash::left, flash.shift == ShiftFlash::right},
                {0.55, false, false, false}};
  ASSERT_EQ(steps.size(), expected.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_NEAR(steps[i].seconds, expected[i].seconds, 1e-9) << "step " << i;
    EXPECT_EQ(steps[i].key, expected[i].key) << "step " << i;
    EXPECT_EQ(steps[i].leftShift, expected[i].leftShift) << "step " << i;
    EXPECT_EQ(steps[i].rightShift, expected[i].rightShift) << "step " << i;
  }

  // Typed right at once: the first cell shows the target black on white, a beep sounds.
  EXPECT_EQ(drill.text(21, 15, 1), cp437::toUtf8(flash.target));
  EXPECT_EQ(drill.cell(21, 15).foreground, 0);
  EXPECT_EQ(drill.cell(21, 15).background, 7);
  // One note means that only the first trial was answered: the script runs out during the second.
  EXPECT_EQ(drill.device.played().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DrillFlash,
    ::testing::Values(Flash{"CommaWithoutShift", 23, ",", 14, 24, ShiftFlash::none},
                      Flash{"CapitalAWithRightShift", 26, "A", 12, 9, ShiftFlash::right},
                      Flash{"CapitalBWithRightShift", 26, "B", 14, 18, ShiftFlash::right},
                      Flash{"CapitalHWithLeftShift", 27, "H", 12, 19, ShiftFlash::left},
                      Flash{"CapitalNWithLeftShift", 27, "N", 14, 20, ShiftFlash::left},
                      Flash{"CapitalMWithLeftShift", 27, "M", 14, 22, ShiftFlash::left}),
    [](const auto& info) { return info.param.name; });

TEST(DrillScreen, EnterTargetShowsInTheBoxAndMakesTheEnterKeyBlink) {
  Drill drill(28, seedStartingWith(28, kEnter));
  drill.device.elapse(kTargetAfter + 0.03);  // the key comes at the second poll
  drill.device.type(kEnter);
  drill.runUntilScriptEnds();

  ASSERT_TRUE(drill.frameShowing(4, 20, "<┘"));
  // Collected over all frames, because the key is steady again by the end of the run. Foreground
  // 16 is the blinking state looked for here.
  bool enterBlinked = false;
  for (const auto& frame : drill.device.frames)
    enterBlinked |= frame.screen.at(10, 32).code == 201 && frame.screen.at(10, 32).foreground == 16;
  EXPECT_TRUE(enterBlinked);
  EXPECT_EQ(drill.cell(10, 32).foreground, 1);  // steady again once typed
  EXPECT_EQ(drill.cell(13, 33).foreground, 1);
  // The box shows Enter with two cells, but a trial has just one cell in the strip, so another
  // sign stands there.
  EXPECT_EQ(drill.text(21, 15, 1), "☺");
}

// The second wrong key comes after the first one's tone: each sounds its own.
TEST(DrillScreen, TwoWrongKeysMarkTheCellWhiteOnBlackWithTwoLowTones) {
  std::vector<std::string> targets = targetsDrawn(2, 5, kTrialsPerSeries);
  Drill drill(2, 5);
  // Lesson 2 asks lower-case letters and the comma is not among them, so the capital of the first
  // target differs from it and counts as wrong.
  std::string capital(1, static_cast<char>(std::toupper(targets[0][0])));
  drill.device.type(capital);  // as with Caps Lock on, read once the target shows
  // The first wrong key is read when the target shows, after about 1 s. The further second
  // outlasts its tone, a quarter note of 0.5 s at T120.
  drill.device.elapse(kTargetAfter + 1);
  drill.device.press(scanKey(scan::kUp));
  // The series starts with the target that was missed twice, so its first key ends trial 1 and the
  // others follow in step.
  typeSeries(drill.device, targets);
  drill.runUntilScriptEnds();

  bool blinkedWhileWrong = false;
  for (const auto& frame : drill.device.frames)
    blinkedWhileWrong |=
        frame.screen.at(21, 15).foreground == 16 && frame.text(21, 15, 1) == targets[0];
  EXPECT_TRUE(blinkedWhileWrong);

  EXPECT_EQ(drill.text(21, 15, 1), targets[0]);
  EXPECT_EQ(drill.cell(21, 15).foreground, 7);
  EXPECT_EQ(drill.cell(21, 15).background, 0);
  // Trial n is drawn in column 14 + n, so trial 2 stands in column 16 and uses targets[1]. The
  // error of trial 1 must not colour the cells after it.
  for (int trial = 2; trial <= kTrialsPerSeries; ++trial) {
    EXPECT_EQ(drill.text(21, 14 + trial, 1), targets[trial - 1]);
    EXPECT_EQ(drill.cell(21, 14 + trial).foreground, 0);
    EXPECT_EQ(drill.cell(21, 14 + trial).background, 7);
  }

  // Parsing reads and updates the state, so a new one makes sure that the reference note has the
  // start tempo and mode.
  MusicState fresh;
  Note lowC = parseMusic("O1 L4 C", fresh).notes.at(0);
  int lowTones = 0;
  for (const PlayedNote& played : drill.device.played()) lowTones += played.note == lowC;
  EXPECT_EQ(lowTones, 2);

  // Pressed in a burst, the second wrong key comes while the first one's tone sounds: it
  // counts, and adds neither a tone nor a hold.
  Drill burst(2, 5);
  burst.device.type(capital);
  burst.device.press(scanKey(scan::kUp));
  typeSeries(burst.device, targets);
  // Taken after the keys are queued and before the run, here and for the faultless drill below, so
  // the two durations cover the same stretch.
  double start = burst.device.steadySeconds();
  burst.runUntilScriptEnds();
  int burstTones = 0;
  for (const PlayedNote& played : burst.device.played()) burstTones += played.note == lowC;
  EXPECT_EQ(burstTones, 1);
  EXPECT_EQ(burst.cell(21, 15).foreground, 7);
  // The yardstick: same lesson, seed and keys, only without the wrong ones. Equal durations show
  // that the burst cost no time.
  Drill clean(2, 5);
  typeSeries(clean.device, targets);
  double cleanStart = clean.device.steadySeconds();
  clean.runUntilScriptEnds();
  EXPECT_NEAR(burst.device.steadySeconds() - start, clean.device.steadySeconds() - cleanStart, 1e-9)
      << "no hold for the wrong keys";

  EXPECT_FALSE(drill.cell(20, 14).blinks());  // a series with errors does not blink
  EXPECT_EQ(drill.text(24, 3, 33), "  <INVIO> CONTINUA  - <Z>  STOP  ");
  EXPECT_EQ(drill.cell(24, 3).foreground, 7);
  EXPECT_EQ(drill.cell(24, 3).background, 4);
}

class CleanSeries : public ::testing::TestWithParam<int> {};

TEST_P(CleanSeries, MakesTheStripBlinkAndPlaysATuneWhenTunesAreOn) {
  const bool musicAfterScores = GetParam() == 1;
  Drill drill(1, 9);
  // Must be set before the run, as the drill decides about the tune while it runs.
  drill.state.pupil.settings.musicAfterScores = musicAfterScores;
  // The menu's picture, lesson keys blinking.
  drawLessonKeyboard(keyboardPainter(drill.state), drill.state.pupil.lessonNumber);
  std::vector<std::string> targets = targetsDrawn(1, 9, kTrialsPerSeries);
  typeSeries(drill.device, targets);
  drill.runUntilScriptEnds();

  EXPECT_EQ(drill.cell(12, 9).foreground, 1);  // the lesson marks are gone
  EXPECT_EQ(drill.text(20, 14, 12), "╔╤╤╤╤╤╤╤╤╤╤╗");
  EXPECT_EQ(drill.text(22, 14, 12), "╚╧╧╧╧╧╧╧╧╧╧╝");
  // Samples the left corner, an inner cell and the right corner of the strip, which covers columns
  // 14 to 25. Foreground 20 is the steady colour 4 plus 16 for blinking.
  for (int column : {14, 20, 25}) {
    EXPECT_EQ(drill.cell(20, column).foreground, 20);
    EXPECT_EQ(drill.cell(22, column).foreground, 20);
  }
  EXPECT_EQ(drill.cell(21, 14).foreground, 20);
  EXPECT_EQ(drill.cell(21, 25).foreground, 20);
  // Joining the targets works because each target of lesson 1 is a single character and so fills
  // one cell.
  std::string cells;
  for (const std::string& target : targets) cells += target;
  EXPECT_EQ(drill.text(21, 15, 10), cells);

  // Ten beeps, one a trial, then the tune.
  if (musicAfterScores)
    EXPECT_GT(drill.device.played().size(), 10u);
  else
    EXPECT_EQ(drill.device.played().size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Tunes, CleanSeries, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "TunesOn" : "TunesOff"; });

TEST(DrillContinuePrompt, OtherKeysAreIgnored) {
  Drill drill(1);
  // The drill above takes the default seed 1, so the prediction has to name 1 as well.
  typeSeries(drill.device, targetsDrawn(1, 1, kTrialsPerSeries));
  drill.device.type("xq ");
  drill.device.press(scanKey(scan::kF1));
  drill.device.press(kEscape);
  drill.runUntilScriptEnds();
  EXPECT_EQ(drill.text(24, 3, 33), "  <INVIO> CONTINUA  - <Z>  STOP  ");
  EXPECT_EQ(drill.cell(20, 14).foreground, 20);
}

TEST(DrillContinuePrompt, EnterStartsAFreshSeries) {
  // One target more than a series holds: the eleventh is the first target of the second series,
  // which goes on with the generator where the first one left it.
  std::vector<std::string> targets = targetsDrawn(1, 1, kTrialsPerSeries + 1);
  Drill drill(1);
  drill.device.press('k');  // one error in the first series
  typeSeries(drill.device, {targets.begin(), targets.end() - 1});
  drill.device.type(kEnter);
  drill.device.type(targets.back());
  drill.runUntilScriptEnds();

  EXPECT_EQ(drill.text(24, 1, 40), std::string(40, ' '));
  EXPECT_EQ(drill.text(20, 14, 12), "╔╤╤╤╤╤╤╤╤╤╤╗");
  EXPECT_EQ(drill.cell(20, 14).foreground, 4);
  EXPECT_EQ(drill.text(21, 15, 1), targets.back());  // typed right: the first error is forgotten
  EXPECT_EQ(drill.cell(21, 15).foreground, 0);
  // The nine cells after the first must be empty again, which shows that the strip was redrawn and
  // not just overwritten from the left.
  EXPECT_EQ(drill.text(21, 16, 9), std::string(9, ' '));
}

TEST(DrillContinuePrompt, ZInEitherCaseGoesBackToTheMenu) {
  for (const char* stop : {"z", "Z"}) {
    Drill drill(1);
    typeSeries(drill.device, targetsDrawn(1, 1, kTrialsPerSeries));
    drill.device.type(stop);
    // Here the run returns by itself, so no end of script is expected; an exception would fail the
    // test.
    EXPECT_EQ(runPreliminaryExercise(drill.state), Next::mainMenu);
    // Rows 7 to 19 are left out because the keyboard picture stays there.
    for (int row : {1, 2, 3, 4, 5, 6, 20, 21, 22, 23, 24})
      EXPECT_EQ(drill.text(row, 1, 40), std::string(40, ' ')) << "row " << row;
    EXPECT_EQ(drill.text(12, 9, 2), "╔╗");  // the keys stay for the menu
  }
}

TEST(DrillFromTheMenu, PInEitherCaseRunsASeriesThenTheMenuComesBack) {
  for (const char* start : {"p", "P"}) {
    Drill drill(3, 2);
    // Read by the menu, before the drill starts. The prediction then fits only if the menu has
    // taken no random number.
    drill.device.type(start);
    typeSeries(drill.device, targetsDrawn(3, 2, kTrialsPerSeries));
    drill.device.type("z");
    EXPECT_EQ(showMainMenu(drill.state), Next::mainMenu);
    // Shows that the menu, the drill and the prompt used up the keys between them, with none left
    // over.
    EXPECT_TRUE(drill.device.scriptEmpty());
    EXPECT_TRUE(drill.frameShowing(24, 3, "  <INVIO> CONTINUA  - <Z>  STOP  "));
    for (int row : {20, 21, 22, 23, 24})
      EXPECT_EQ(drill.text(row, 1, 40), std::string(40, ' ')) << "row " << row;
  }
}

// ---- the speech variant ----

TEST(SpeechDrill, AnnouncesTargetsAndWrongKeysInWords) {
  // Enter comes first because it is announced by a word. The twin runs the standard variant, so
  // the test also relies on both variants drawing the same targets.
  const double seed = seedStartingWith(28, kEnter);
  std::vector<std::string> targets = targetsDrawn(28, seed, kTrialsPerSeries);
  Drill drill(28, seed, Variant::speech);
  drill.device.elapse(3.5);  // the pupil hesitates past the title and the first announcement
  drill.device.press(scanKey(scan::kUp));
  // Leaves room for the error message to stay its full time before the right keys come.
  drill.device.elapse(10);
  typeSeries(drill.device, targets);
  drill.runUntilScriptEnds();

  auto title = drill.frameShowing(1, 1, "Esercizi preliminari");
  ASSERT_TRUE(title);
  auto enterPrompt = drill.frameShowing(4, 10, "Premi il tasto: INVIO");
  ASSERT_TRUE(enterPrompt);
  EXPECT_EQ(enterPrompt->screen.at(4, 10).foreground, 1);
  // Prompt and key must blink in the same frame; seeing them blink in different frames would not
  // do.
  bool blinkingPrompt = false;
  for (const auto& frame : drill.device.frames)
    blinkingPrompt |= frame.text(4, 10, 21) == "Premi il tasto: INVIO" &&
                      frame.screen.at(4, 10).foreground == 16 &&
                      frame.screen.at(10, 32).foreground == 16;
  EXPECT_TRUE(blinkingPrompt);
  auto promptGone =
      std::find_if(drill.device.frames.begin(), drill.device.frames.end(), [&](const auto& frame) {
        return frame.seconds > enterPrompt->seconds &&
               frame.text(4, 10, 21) != "Premi il tasto: INVIO";
      });
  ASSERT_NE(promptGone, drill.device.frames.end());
  // A lower bound only: the prompt has to stay readable for at least a second. The tiny allowance
  // is for rounding.
  EXPECT_GE(promptGone->seconds - enterPrompt->seconds, 1.0 - 1e-9);

  // A cursor key has no name a pupil would know: it is told as a special key.
  auto error = drill.frameShowing(1, 1, "errore, hai premuto un tasto speciale");
  ASSERT_TRUE(error);
  auto erased =
      std::find_if(drill.device.frames.begin(), drill.device.frames.end(), [&](const auto& frame) {
        return frame.seconds > error->seconds && frame.text(1, 1, 28) == std::string(28, ' ');
      });
  ASSERT_NE(erased, drill.device.frames.end());
  EXPECT_NEAR(erased->seconds - error->seconds, 4.0, 1e-9);

  // Half of the draws are Enter, so the first letter can come late or not at all; the assertion
  // guards the dereference.
  auto letter = std::find_if(targets.begin(), targets.end(),
                             [](const std::string& target) { return target != kEnter; });
  ASSERT_NE(letter, targets.end());
  auto letterPrompt = drill.frameShowing(4, 10, "Premi il tasto: " + cp437::toUtf8(*letter));
  ASSERT_TRUE(letterPrompt);
  EXPECT_EQ(letterPrompt->screen.at(4, 10).foreground, 1);
  EXPECT_EQ(drill.text(3, 18, 5), "     ");  // no target box
  for (int row = 20; row <= 22; ++row)
    EXPECT_EQ(drill.text(row, 1, 40), std::string(40, ' ')) << "no strip, row " << row;

  // Searched in the frames, because the prompt checked next replaces it on the same row.
  EXPECT_TRUE(drill.frameShowing(24, 1, "Esercizio completo, errori  1"));
  EXPECT_EQ(drill.text(24, 1, 40), "INVIO. CONTINUA  ... Z. STOP" + std::string(12, ' '));
}

TEST(SpeechDrill, CleanSeriesSaysZeroErrors) {
  Drill drill(2, 4, Variant::speech);
  typeSeries(drill.device, targetsDrawn(2, 4, kTrialsPerSeries));
  drill.runUntilScriptEnds();
  EXPECT_TRUE(drill.frameShowing(24, 1, "Esercizio completo, errori  0"));
  EXPECT_EQ(drill.text(21, 1, 40), std::string(40, ' ')) << "no strip to blink";
}

}  // namespace
}  // namespace quarvento

namespace quarvento {
namespace {

// Counts by full equality of the note, length included, so a low C played at another tempo or
// length is not counted.
int lowTonesPlayed(const HeadlessDevice& device) {
  MusicState fresh;
  Note lowC = parseMusic("O1 L4 C", fresh).notes.at(0);
  return static_cast<int>(std::count_if(device.played().begin(), device.played().end(),
                                        [&](const PlayedNote& played) { return played.note == lowC; }));
}

// The DSA mode: a wrong key told in words that do not shame, the series by its right keys,
// no low tone unless the pupil turned the tone on again, and never a tune.
TEST(DsaDrill, AWrongKeyIsToldKindlyAndNoToneNorTuneSounds) {
  // Row and column tell where the message for the wrong key and the closing line stand, which
  // differ between the variants.
  struct Case {
    Variant variant;
    BeepMode beepMode;
    int kindRow, kindColumn;
    std::string kind;
    int seriesRow, seriesColumn;
    int lowTones;
  } cases[] = {
      {Variant::standard, BeepMode::off, 1, 2, "Quasi! Guarda il tasto che lampeggia.", 23, 3, 0},
      {Variant::standard, BeepMode::everyKey, 1, 2, "Quasi! Guarda il tasto che lampeggia.", 23, 3, 1},
      {Variant::speech, BeepMode::off, 1, 1, "Quasi! Hai premuto la k", 24, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + (c.beepMode != BeepMode::off ? ", tone on" : ""));
    std::vector<std::string> targets = targetsDrawn(2, 5, kTrialsPerSeries);
    Drill drill(2, 5, c.variant);
    // Switched on before the run; the prepared state of the other tests has no such line.
    drill.state.session.dsa = true;
    drill.state.pupil.settings.beepMode = c.beepMode;
    drill.state.pupil.settings.musicAfterScores = true;
    drill.device.elapse(4);  // past the speech variant's title and first announcement
    drill.device.type("k");  // never a target of lesson 2
    drill.device.elapse(kTargetAfter + 1);
    typeSeries(drill.device, targets);
    drill.runUntilScriptEnds();

    auto kind = drill.frameShowing(c.kindRow, c.kindColumn, c.kind);
    ASSERT_TRUE(kind);
    // Looks through the whole history of screens, since a word shown only for a moment would be
    // gone at the end.
    for (const auto& frame : drill.device.frames)
      EXPECT_EQ(cp437::toUtf8(frame.screen.toText()).find("errore"), std::string::npos);
    EXPECT_EQ(drill.text(c.kindRow, 1, 40), std::string(40, ' ')) << "the kind line goes";
    // Eleven keys were pressed, ten right ones and the k. The frames are searched because the
    // speech variant writes its prompt on the same row.
    EXPECT_TRUE(drill.frameShowing(c.seriesRow, c.seriesColumn, "Completo: 10 tasti giusti su 11"));
    EXPECT_EQ(lowTonesPlayed(drill.device), c.lowTones);
  }

  // A series without wrong keys still blinks, with tunes on, but plays none: ten beeps.
  Drill clean(1, 9);
  clean.state.session.dsa = true;
  clean.state.pupil.settings.musicAfterScores = true;
  typeSeries(clean.device, targetsDrawn(1, 9, kTrialsPerSeries));
  clean.runUntilScriptEnds();
  // The strip still blinks as the reward, while the count of played notes below shows that no tune
  // was added.
  EXPECT_EQ(clean.cell(20, 14).foreground, 20);
  EXPECT_EQ(clean.text(23, 3, 31), "Completo: 10 tasti giusti su 10");
  EXPECT_EQ(clean.device.played().size(), 10u);
}

}  // namespace
}  // namespace quarvento
