// The real programs where a lesson comes from: an archive that sets none, a new lesson whose
// file cannot be read, and a lesson answer too long for its box.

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
using testing::writeFileBytes;

// The lesson line of the menu, as each program writes it.
std::string lessonLine(std::string_view program, int lesson) {
  std::string number = std::to_string(lesson);
  return program == "quarvento" ? "lezione numero: " + number : "lezione numero  " + number;
}

// The same in each program, by its name.
class LessonAnswers : public ::testing::TestWithParam<std::string_view> {};

// The ten score rows alone: a pupil whose archive was cut short, or written by hand.
TEST_P(LessonAnswers, AnArchiveOfOnlyTheScoreRowsStartsInLessonOne) {
  std::string_view program = GetParam();
  TemporaryDirectory folder;
  const std::string scores = "212,\"23/12/2026\",3,5\r\n" + testing::emptyScoreRows(9);
  writeFileBytes("Marco.rec", scores);
  TerminalSession session({.program = programPath(program)});
  startAtTheMenu(session, "Marco");
  EXPECT_TRUE(session.waitUntil([&] { return session.console(kWidth).line(3) == lessonLine(program, 1); }))
      << session.screenText();
  EXPECT_TRUE(session.running());
  EXPECT_EQ(readFileBytes("Marco.rec"), scores) << "read, not written";
}

// An empty LIV02.FRA: the change is refused with the file and the reason, the archive keeps
// lesson 1, and the pupil gets in again at the next start.
TEST_P(LessonAnswers, ANewLessonWhoseFileIsEmptyIsRefusedAndThePupilIsNotLockedOut) {
  std::string_view program = GetParam();
  TemporaryDirectory folder;
  const std::string archive = testing::newArchiveBytes(1);
  writeFileBytes("Marco.rec", archive);
  writeFileBytes("LIV02.FRA", "");
  {
    TerminalSession session({.program = programPath(program)});
    startAtTheMenu(session, "Marco");
    session.type("c");
    ASSERT_TRUE(session.waitForText("I : indice delle lezioni", kSpeechTimeout)) << session.screenText();
    session.type("2\r");
    ASSERT_TRUE(session.waitForText("LIV02.FRA: nessuna frase nel file", kSpeechTimeout))
        << session.screenText();
    ASSERT_TRUE(session.waitForQuiet());
    EXPECT_TRUE(session.running());
    EXPECT_EQ(readFileBytes("Marco.rec"), archive);
    session.type("3\r");
    EXPECT_TRUE(session.waitUntil(
        [&] { return session.console(kWidth).line(3) == lessonLine(program, 3); }, kSpeechTimeout))
        << session.screenText();
    EXPECT_EQ(readFileBytes("Marco.rec"), testing::newArchiveBytes(3));
  }
  TerminalSession again({.program = programPath(program)});
  startAtTheMenu(again, "Marco");
  EXPECT_TRUE(again.waitUntil([&] { return again.console(kWidth).line(3) == lessonLine(program, 3); }))
      << again.screenText();
}

// Eleven digits: the answer stops at the box's last inner column and nothing is left
// outside the box once it is drawn again.
TEST(LessonAnswers, ATypedLessonStaysInsideTheBox) {
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", testing::newArchiveBytes(1));
  TerminalSession session({.program = programPath("quarvento")});
  startAtTheMenu(session, "Marco");
  session.type("c");
  ASSERT_TRUE(session.waitForText("Nuova lezione (max.28)? ")) << session.screenText();
  session.type("99999999999");
  ConsoleView box = session.console(kWidth);
  ASSERT_TRUE(session.waitUntil([&] { return box.text(3, 31, 8) == "99999999"; })) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  EXPECT_EQ(box.text(3, 39, 2), "║ ");
  EXPECT_EQ(box.text(4, 1, 2), "si") << "the menu's lesson line, left of the box";

  session.type("\r");  // refused: the box is drawn again
  ASSERT_TRUE(session.waitUntil([&] { return box.text(3, 31, 8) == "        "; })) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  EXPECT_EQ(box.text(3, 40, 1), " ");
  EXPECT_EQ(box.text(4, 1, 2), "si");
  EXPECT_TRUE(session.cursorVisible()) << "the cursor shows where the answer goes";
  EXPECT_EQ(box.cursor(), std::make_pair(3, 31));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, LessonAnswers, ::testing::Values("quarvento", "quarventos"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace quarvento::e2e
