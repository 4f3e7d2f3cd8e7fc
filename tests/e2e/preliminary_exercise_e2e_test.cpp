// The preliminary drill on the real programs: P from the menu, ten trials typed right by
// reading each target off the screen, the continue prompt, back to the menu and out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/key_table.h"
#include "tests/e2e/program_steps.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace quarvento::e2e {
namespace {

using namespace std::chrono_literals;
using quarvento::testing::TemporaryDirectory;

constexpr int kTrials = 10;

// A pupil's archive holding the lesson, so the program starts without its creation dialog.
void writeArchive(const std::string& fileName, int lesson) {
  quarvento::testing::writeFileBytes(fileName, quarvento::testing::newArchiveBytes(lesson));
}

// The trial's cell as a trial typed right leaves it: its character in black on white.
bool cellDone(const ConsoleView& view, int trial) {
  TerminalCell cell = view.cell(21, 14 + trial);
  return cell.text != " " && cell.foreground == 0 && cell.background == 7;
}

// The speech variant has no strip: a trial is done once its prompt has gone (the next
// one comes after it).
std::function<bool(const ConsoleView&, int)> promptGone() {
  return [gone = 0](const ConsoleView& view, int trial) mutable {
    if (gone < trial && view.text(4, 10, 16) != "Premi il tasto: ") gone = trial;
    return gone >= trial;
  };
}

// Runs the menu's P and types the ten targets as they come, each read by `readTarget`
// (which gives "" while no target shows); returns what was typed.
std::vector<std::string> typeSeries(
    TerminalSession& session, const std::function<std::string(const ConsoleView&)>& readTarget,
    std::function<bool(const ConsoleView&, int)> trialDone = cellDone) {
  std::vector<std::string> typed;
  for (int trial = 1; trial <= kTrials; ++trial) {
    std::string target;
    bool shown = session.waitUntil(
        [&] {
          ConsoleView view = session.console(kWidth);
          if (trial > 1 && !trialDone(view, trial - 1)) return false;
          target = readTarget(view);
          return !target.empty();
        },
        8s);
    EXPECT_TRUE(shown) << "trial " << trial << "\n" << session.screenText();
    if (!shown) break;
    session.type(target);
    typed.push_back(target);
  }
  return typed;
}

std::string cellsOf(const std::vector<std::string>& typed) {
  std::string cells;
  for (const std::string& key : typed) cells += key == "\r" ? "☺" : key;
  return cells;
}

TEST(PreliminaryExerciseEndToEnd, StandardSeriesWithCapitalsTypedRight) {
  TemporaryDirectory folder;
  writeArchive("Drill.rec", 26);
  TerminalSession session({.program = programPath("quarvento")});
  ASSERT_TRUE(session.waitForText("Come ti chiami?")) << session.screenText();
  session.type("Drill\r");
  ASSERT_TRUE(session.waitForText("MENU' PRINCIPALE")) << session.screenText();
  session.type("p");
  ASSERT_TRUE(session.waitUntil([&] {
    return session.console(kWidth).text(20, 14, 12) == "╔╤╤╤╤╤╤╤╤╤╤╗";
  })) << session.screenText();

  // While the pupil waits, the first target's key flashes on the picture.
  const KeyTable keys = loadKeyTable();
  std::string first;
  ASSERT_TRUE(session.waitUntil([&] {
    first = session.console(kWidth).text(4, 20, 1);
    return first != " ";
  })) << session.screenText();
  KeyPlace place = keyPlace(keys, static_cast<unsigned char>(first[0]));
  EXPECT_TRUE(session.waitUntil(
      [&] { return session.console(kWidth).text(place.row, place.column, 2) == "▄▄"; }, 3s))
      << session.screenText();

  std::vector<std::string> typed = typeSeries(session, [](const ConsoleView& view) {
    std::string target = view.text(4, 20, 1);
    return target == " " ? std::string() : target;
  });
  ASSERT_EQ(typed.size(), 10u);
  ASSERT_TRUE(session.waitForText("<INVIO> CONTINUA  - <Z>  STOP")) << session.screenText();

  ConsoleView view = session.console(kWidth);
  EXPECT_EQ(view.text(21, 15, 10), cellsOf(typed));
  for (int trial = 1; trial <= kTrials; ++trial) {
    EXPECT_EQ(view.cell(21, 14 + trial).foreground, 0) << trial;
    EXPECT_EQ(view.cell(21, 14 + trial).background, 7) << trial;
  }
  EXPECT_EQ(view.cell(24, 3).background, 4);
  // No error: the strip's frame blinks, shown and hidden in turn.
  EXPECT_TRUE(
      session.waitUntil([&] { return session.console(kWidth).text(20, 14, 1) == " "; }, 2s));
  EXPECT_TRUE(
      session.waitUntil([&] { return session.console(kWidth).text(20, 14, 1) == "╔"; }, 2s));

  session.type("z");
  ASSERT_TRUE(session.waitUntil([&] {
    ConsoleView menu = session.console(kWidth);
    return menu.line(20) == " P-es.Preliminare   T-Tabella record" &&
           menu.line(24) == "             D-Ripasso mirato";
  })) << session.screenText();
  session.type("es");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(session.terminalRestored());
}

TEST(PreliminaryExerciseEndToEnd, SpeechSeriesWithEnterTypedRight) {
  TemporaryDirectory folder;
  writeArchive("Drill.rec", 28);
  TerminalSession session({.program = programPath("quarventos")});
  startAtTheMenu(session, "Drill");
  session.type("p");
  ASSERT_TRUE(session.waitForText("Esercizi preliminari", 15s)) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet()) << "the menu's picture is wiped before the first trial";

  // A letter is announced for a second; Enter makes its key blink until it is typed.
  std::vector<std::string> typed = typeSeries(session, [](const ConsoleView& view) {
    if (view.text(4, 10, 16) == "Premi il tasto: ") {
      std::string rest = view.text(4, 26, 5);
      if (rest == "INVIO") return std::string("\r");
      if (rest.substr(0, 1) != " ") return rest.substr(0, 1);
    }
    if (view.cell(10, 32).blink) return std::string("\r");
    return std::string();
  }, promptGone());
  ASSERT_EQ(typed.size(), 10u);
  ASSERT_TRUE(session.waitForText("Esercizio completo, errori  0", 10s)) << session.screenText();
  ASSERT_TRUE(session.waitForText("INVIO. CONTINUA  ... Z. STOP", 10s)) << session.screenText();

  ConsoleView view = session.console(kWidth);
  EXPECT_EQ(view.line(21), "") << "no strip: read aloud, it would be a made-up word";
  EXPECT_FALSE(view.cell(10, 32).blink);

  session.type("z");
  ASSERT_TRUE(session.waitUntil(
      [&] {
        return session.console(kWidth).line(21) == " E. Esci al DOS, H tutte le scelte";
      },
      10s))
      << session.screenText();
  session.type("es");
  EXPECT_EQ(session.waitForExit(10s), 0);
  EXPECT_TRUE(session.terminalRestored());
}

}  // namespace
}  // namespace quarvento::e2e
