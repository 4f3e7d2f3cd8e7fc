// The real programs from the name to the main menu, the lesson change, the index of lessons
// and the confirmed exit; a broken lesson file on the failure path.

#include <gtest/gtest.h>

#include <filesystem>

#include "console/colours.h"
#include "tests/e2e/program_steps.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace quarvento::e2e {
namespace {

using namespace std::chrono_literals;
using testing::readFileBytes;
using testing::TemporaryDirectory;

using namespace colour;

// The speech variant's pauses are cut short by a waiting key: the tests type an "x" that the
// menu then ignores.

std::string archiveLine(const std::filesystem::path& archive, int line) {
  std::string bytes = readFileBytes(archive);
  std::size_t start = 0;
  for (int i = 1; i < line; ++i) start = bytes.find("\r\n", start) + 2;
  return bytes.substr(start, bytes.find("\r\n", start) - start);
}

struct Road {
  const char* program;
  const char* createAnswer;  // the end of the creation question
  const char* lessonLine;    // lesson 1 on row 3
  const char* lesson12Line;
  const char* exitQuestion;
};

class MenuRoad : public ::testing::TestWithParam<Road> {};

TEST_P(MenuRoad, MenuLessonChangeIndexAndExit) {
  const Road& road = GetParam();
  TemporaryDirectory folder;
  TerminalSession session({.program = programPath(road.program)});
  // The name typed on the title: the speech variant's title ends at a key, the first letter.
  ASSERT_TRUE(session.waitForText("Quarvento", kSpeechTimeout)) << session.screenText();
  session.type("Marco");
  ASSERT_TRUE(session.waitForText("Come ti chiami? Marco", kSpeechTimeout)) << session.screenText();
  session.type("\r");
  ASSERT_TRUE(session.waitForText(road.createAnswer, kSpeechTimeout)) << session.screenText();
  session.type("sx");

  ASSERT_TRUE(session.waitForText("Esci al DOS", kSpeechTimeout)) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  ConsoleView menu = session.console(kWidth);
  EXPECT_EQ(menu.text(1, 12, 16), "   Quarvento    ");
  EXPECT_EQ(menu.line(2), "           MENU' PRINCIPALE");
  EXPECT_EQ(menu.line(3), road.lessonLine);
  EXPECT_EQ(menu.cell(20, 1).foreground, kRed);
  EXPECT_EQ(menu.cell(20, 1).background, kWhite);

  session.type("C");
  ASSERT_TRUE(session.waitForText("I : indice delle lezioni")) << session.screenText();
  session.type("12\rx");
  ASSERT_TRUE(session.waitForText(road.lesson12Line, kSpeechTimeout)) << session.screenText();
  EXPECT_EQ(archiveLine(folder.path() / "Marco.rec", 13), "12");
  ASSERT_TRUE(session.waitForText("si introduce il tasto: c", kSpeechTimeout)) << session.screenText();

  session.type("c");
  ASSERT_TRUE(session.waitForText("I : indice delle lezioni")) << session.screenText();
  session.type("I\r");
  if (road.program == std::string_view("quarventos")) {
    // Read aloud, a page of lessons at a time; Z goes back.
    ASSERT_TRUE(session.waitForText("SPAZIO: avanti, Z: torna al menu'")) << session.screenText();
    ASSERT_TRUE(session.waitForQuiet());
    ConsoleView index = session.console(kWidth);
    EXPECT_EQ(index.line(3), "lezione 1: a s d f l spazio");
    EXPECT_EQ(index.line(9), "lezione 7: p");
    session.type("zx");
  } else {
    ASSERT_TRUE(session.waitForText("PREMI UN TASTO PER CONTINUARE")) << session.screenText();
    ASSERT_TRUE(session.waitForQuiet());
    ConsoleView index = session.console(kWidth);
    EXPECT_EQ(index.line(1), "          INDICE LEZIONI");
    EXPECT_EQ(index.line(3), " 1-asdfl <spazio>   15-q");
    EXPECT_EQ(index.line(16), "14-z                28-<invio>");
    EXPECT_EQ(index.cell(3, 2).foreground, kRed);
    EXPECT_EQ(index.cell(24, 2).background, kRed);
    session.type(" x");
  }
  ASSERT_TRUE(session.waitForText(road.lesson12Line, kSpeechTimeout)) << session.screenText();

  session.type("E");
  ASSERT_TRUE(session.waitForText(road.exitQuestion, kSpeechTimeout)) << session.screenText();
  session.type("s");
  EXPECT_EQ(session.waitForExit(kSpeechTimeout), 0);
  EXPECT_TRUE(session.terminalRestored());
  EXPECT_EQ(archiveLine(folder.path() / "Marco.rec", 13), "12");
}

INSTANTIATE_TEST_SUITE_P(
    BothPrograms, MenuRoad,
    ::testing::Values(Road{"quarvento", "(s/n)", "lezione numero: 1", "lezione numero: 12",
                           "Fine lavoro - confermi?(S/N)"},
                      Road{"quarventos", "(si / no)", "lezione numero  1", "lezione numero  12",
                           "Fine lavoro. Confermi? (Si/No)"}),
    [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.program); });

TEST(MenuRoad, AnEmptyLessonFileEndsOnTheFailurePathNamingIt) {
  TemporaryDirectory folder;
  const std::string archive = testing::newArchiveBytes(12);
  testing::writeFileBytes(folder.path() / "Marco.rec", archive);
  testing::writeFileBytes(folder.path() / "LIV12.FRA", "");
  TerminalSession session({.program = programPath("quarvento")});
  ASSERT_TRUE(session.waitForText("Come ti chiami? ")) << session.screenText();
  session.type("Marco\r");
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_TRUE(session.terminalRestored());
  std::string shown = session.screenText();
  EXPECT_NE(shown.find(" errore n. 62\nalla riga n. 300\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("LIV12.FRA"), std::string::npos) << shown;
  EXPECT_EQ(readFileBytes(folder.path() / "Marco.rec"), archive) << "the archive is left alone";
  EXPECT_EQ(readFileBytes(folder.path() / "LIV12.FRA"), "");
}

// A terminal without an alternate screen (the Linux console) keeps what the program drew:
// the failure lines stand there once, and the report under them does not repeat them.
TEST(MenuRoad, TheFailureLinesStandOnceOnATerminalThatKeepsTheScreen) {
  TemporaryDirectory folder;
  testing::writeFileBytes(folder.path() / "Marco.rec", testing::newArchiveBytes(12));
  testing::writeFileBytes(folder.path() / "LIV12.FRA", "");
  TerminalSession session({.program = programPath("quarvento"), .term = "linux"});
  ASSERT_TRUE(session.waitForText("Come ti chiami? ")) << session.screenText();
  session.type("Marco\r");
  EXPECT_EQ(session.waitForExit(), 1);
  std::string shown = session.screenText();
  std::size_t times = 0;
  for (std::size_t at = shown.find("errore n. 62"); at != std::string::npos; at = shown.find("errore n. 62", at + 1))
    ++times;
  EXPECT_EQ(times, 1u) << shown;
  EXPECT_NE(shown.find("LIV12.FRA"), std::string::npos) << shown;
}

}  // namespace
}  // namespace quarvento::e2e
