// The phrase exercise of the real program: a new pupil presses F, copies the phrase with
// one wrong key, sees the result and the record, finds it in the archive, goes on and back.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace quarvento::e2e {
namespace {

using namespace std::chrono_literals;
using testing::readFileBytes;
using testing::TemporaryDirectory;

std::string todayText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%d/%m/%Y", &local);
  return text;
}

// The phrase on row 2 from column 2, once the exercise has drawn it.
std::string awaitPhrase(TerminalSession& session) {
  ConsoleView view = session.console(kWidth);
  bool shown = session.waitUntil([&] {
    return view.line(2).size() > 1 && view.line(21).empty() && view.text(7, 4, 1) == "╔";
  });
  EXPECT_TRUE(shown) << session.screenText();
  session.waitForQuiet(50ms);
  return view.line(2).substr(1);
}

// Lesson 1 has no "x": it is a wrong key in every phrase.
void typeWithOneWrongKey(TerminalSession& session, const std::string& phrase) {
  typeLikeAPerson(session, phrase.substr(0, 1) + "x" + phrase.substr(1));
}

TEST(PhraseExerciseProgram, ANewPupilTypesAPhraseSetsARecordAndGoesOnThenBack) {
  TemporaryDirectory folder;
  TerminalSession session(
      {.program = programPath("quarvento"), .environment = {"SDL_AUDIODRIVER=dummy"}});
  ASSERT_TRUE(session.waitForText("Come ti chiami?")) << session.screenText();
  session.type("Marta\r");
  ASSERT_TRUE(session.waitForText("(s/n)")) << session.screenText();
  session.type("s");
  ASSERT_TRUE(session.waitForText("MENU' PRINCIPALE")) << session.screenText();
  session.type("F");

  std::string phrase = awaitPhrase(session);
  ASSERT_FALSE(phrase.empty());
  ConsoleView view = session.console(kWidth);
  typeWithOneWrongKey(session, phrase);
  ASSERT_TRUE(session.waitForText("F=Fine")) << session.screenText();
  std::string after;
  for (const std::string& library : mappedLibraries(session.pid())) after += library + "\n";
  EXPECT_NE(after.find("libSDL2"), std::string::npos) << "the wrong key's tone needs SDL\n" << after;
  session.waitForQuiet(50ms);
  EXPECT_EQ(view.line(3), " " + phrase);
  EXPECT_EQ(view.text(21, 2, 10), "velocità: ");
  EXPECT_EQ(view.line(22), " errori:    1");
  // The message blinks: it is read in a phase where it shows.
  EXPECT_TRUE(session.waitUntil(
      [&] { return view.text(5, 4, 32) == "     NUOVO RECORD ASSOLUTO!!    "; }))
      << session.screenText();

  // The speed shown is the one stored, with today's date, 1 error and lesson 1.
  std::string speedRow = view.line(21);
  std::size_t digits = speedRow.find_first_of("0123456789");
  ASSERT_NE(digits, std::string::npos) << speedRow;
  std::string speed = speedRow.substr(digits, speedRow.find(' ', digits) - digits);
  std::string archive = readFileBytes(folder.path() / "Marta.rec");
  EXPECT_EQ(archive.substr(0, archive.find('\n') + 1), speed + ",\"" + todayText() + "\",1,1\r\n");

  session.type("\r");  // a new phrase
  std::string second = awaitPhrase(session);
  EXPECT_EQ(view.line(3), "");
  EXPECT_EQ(view.line(5), "");
  typeLikeAPerson(session, second);
  ASSERT_TRUE(session.waitForText("F=Fine")) << session.screenText();
  EXPECT_EQ(view.line(22), " errori:    0");
  session.type("F");  // back to the menu
  ASSERT_TRUE(session.waitUntil([&] { return view.line(2) == "           MENU' PRINCIPALE"; }))
      << session.screenText();

  session.type("Es");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(session.terminalRestored());
}

// Every sound off: a phrase with a wrong key, its result, and no sound library ever loaded.
TEST(PhraseExerciseProgram, APupilWithEverySoundOffNeverLoadsTheSoundLibraries) {
  TemporaryDirectory folder;
  // No beep or tone, no tunes, no score signals; lesson 1.
  testing::writeFileBytes("Marta.rec", testing::emptyScoreRows(10) + "0\r\n0\r\n1\r\n0\r\n1\r\n1\r\n1\r\n");
  TerminalSession session(
      {.program = programPath("quarvento"), .environment = {"SDL_AUDIODRIVER=dummy"}});
  startAtTheMenu(session, "Marta");
  session.type("F");
  std::string phrase = awaitPhrase(session);
  ASSERT_FALSE(phrase.empty());
  typeWithOneWrongKey(session, phrase);
  ASSERT_TRUE(session.waitForText("F=Fine")) << session.screenText();
  std::string libraries;
  for (const std::string& library : mappedLibraries(session.pid())) libraries += library + "\n";
  for (std::string_view sound : {"libSDL2", "libasound", "libpulse"})
    EXPECT_EQ(libraries.find(sound), std::string::npos) << libraries;
}

// Guided typing: a key typed right sends only the cells it changes (its echo, the key that
// was to be typed and the next one, in their new colours), at most the 70 bytes a key
// gtypist sends in a speed test (bench_yardstick measures both side by side). The median is
// the figure: a blink of the next key may fall within a key's output now and then; the
// most a key may take leaves room for one.
TEST(PhraseExerciseProgram, AGuidedKeySendsOnlyTheCellsItChanges) {
  constexpr double kGtypistBytesAKey = 70, kMostBytesAKey = 130;
  TemporaryDirectory folder;
  // Sounds off, the next key blinking (guided typing), lesson 1.
  testing::writeFileBytes("Marta.rec", testing::emptyScoreRows(10) + "0\r\n0\r\n1\r\n0\r\n1\r\n1\r\n1\r\n");
  TerminalSession session({.program = programPath("quarvento")});
  startAtTheMenu(session, "Marta");
  std::vector<double> bytes;
  for (int phrase = 0; phrase < 3; ++phrase) {
    session.type(phrase == 0 ? "F" : "\r");
    std::string text = awaitPhrase(session);
    ASSERT_GT(text.size(), 1u);
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      std::size_t before = session.bytesReceived();
      session.type(text.substr(i, 1));
      ASSERT_TRUE(session.waitUntil([&] { return session.bytesReceived() > before; })) << session.screenText();
      session.waitForQuiet(20ms);
      bytes.push_back(static_cast<double>(session.bytesReceived() - before));
      EXPECT_LE(bytes.back(), kMostBytesAKey) << "key " << i + 1 << " of \"" << text << "\"";
    }
    session.type(text.substr(text.size() - 1));
    ASSERT_TRUE(session.waitForText("F=Fine")) << session.screenText();
  }
  std::vector<double> sorted = bytes;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_LE(sorted[sorted.size() / 2], kGtypistBytesAKey) << "median of " << bytes.size() << " keys";
  EXPECT_EQ(session.console(kWidth).line(22), " errori:    0");
  // Ended after the places it saved: the terminal is given back with its cursor shown.
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
  EXPECT_TRUE(session.terminalRestored());
}

// A pasted phrase, signals and tunes on: shown as not valid at once, the table and the
// archive's scores untouched.
TEST(PhraseExerciseProgram, APastedPhraseIsNotValidAndNeverEntersTheTable) {
  TemporaryDirectory folder;
  // Tunes and score signals on, lesson 1.
  const std::string archive = testing::emptyScoreRows(10) + "2\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n";
  testing::writeFileBytes("Marta.rec", archive);
  TerminalSession session(
      {.program = programPath("quarvento"), .environment = {"SDL_AUDIODRIVER=dummy"}});
  startAtTheMenu(session, "Marta");
  session.type("F");
  std::string phrase = awaitPhrase(session);
  ASSERT_GT(phrase.size(), 1u);
  session.type(phrase);
  ConsoleView view = session.console(kWidth);
  ASSERT_TRUE(session.waitForText("F=Fine", 3s)) << "no score signals before the prompt\n"
                                                 << session.screenText();
  EXPECT_EQ(view.line(21), " velocità: oltre 1500 battute al minuto");
  EXPECT_EQ(view.text(5, 4, 32), "       RISULTATO NON VALIDO     ");
  EXPECT_TRUE(session.waitUntil([&] { return readFileBytes("Marta.rec") == archive; }))
      << readFileBytes("Marta.rec");
  session.type("F");
  ASSERT_TRUE(session.waitForText("Esci al DOS")) << session.screenText();
  session.type("Es");
  EXPECT_EQ(session.waitForExit(), 0);
}

// The same in each program, by its name.
class PhraseExerciseProgram : public ::testing::TestWithParam<std::string_view> {};

// Lesson 28 ends every phrase with Enter: typed, never shown as a glyph after the phrase.
TEST_P(PhraseExerciseProgram, LessonTwentyEightShowsThePhraseWithoutItsEnter) {
  std::string_view program = GetParam();
  TemporaryDirectory folder;
  testing::writeFileBytes("Marta.rec", testing::newArchiveBytes(28));
  testing::writeFileBytes("LIV28.FRA", "\"Va bene.\"\r\n");
  TerminalSession session({.program = programPath(program)});
  startAtTheMenu(session, "Marta");
  session.type("F");
  ConsoleView view = session.console(kWidth);
  int row = program == "quarvento" ? 2 : 1;
  std::string shown = program == "quarvento" ? " Va bene." : "Va bene.";
  ASSERT_TRUE(session.waitUntil([&] { return view.line(row).rfind(shown, 0) == 0; }, 20s))
      << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  EXPECT_EQ(view.line(row), shown) << session.screenText();
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, PhraseExerciseProgram, ::testing::Values("quarvento", "quarventos"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace quarvento::e2e
