// A class sharing one folder: two real programs at the same time, on the same files.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/terminal_session.h"
#include "tests/reliability/support.h"
#include "tests/support/headless_program.h"

namespace quarvento::reliability {
namespace {

using e2e::programPath;
using e2e::TerminalSession;
using e2e::typeAndWait;
using std::chrono::seconds;
using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

void reachTheMenu(TerminalSession& window, std::string_view name) {
  ASSERT_TRUE(window.waitForText("Come ti chiami? ")) << window.screenText();
  typeAndWait(window, std::string(name) + "\r", "Esci al DOS");
}

std::string archiveAtLesson(int lesson) { return testing::newArchiveBytes(lesson); }

// Giulia twice: the second window is told, and the archive the first one works in is never
// put back to a new one; once the first window has ended, the second gets in.
TEST(SharedFolder, ASecondWindowOfOneArchiveIsToldAndNothingIsLost) {
  TemporaryDirectory folder;
  TerminalSession first({.program = programPath("quarvento")});
  ASSERT_TRUE(first.waitForText("Come ti chiami? ")) << first.screenText();
  typeAndWait(first, "Giulia\r", "Non esiste un archivio");
  TerminalSession second({.program = programPath("quarvento")});
  ASSERT_TRUE(second.waitForText("Come ti chiami? ")) << second.screenText();
  typeAndWait(second, "Giulia\r", kAlreadyOpen);

  typeAndWait(first, "s", "Esci al DOS");
  typeAndWait(first, "c", "Nuova lezione");
  typeAndWait(first, "5\r", "Esci al DOS");
  ASSERT_TRUE(first.waitUntil([] { return readFileBytes("Giulia.rec") == archiveAtLesson(5); }))
      << readFileBytes("Giulia.rec");

  typeAndWait(second, " ", "Come ti chiami? ");
  typeAndWait(second, "Giulia\r", kAlreadyOpen);
  EXPECT_EQ(readFileBytes("Giulia.rec"), archiveAtLesson(5));

  typeAndWait(first, "e", "confermi?");
  first.type("s");
  EXPECT_EQ(first.waitForExit(), 0);
  typeAndWait(second, " ", "Come ti chiami? ");
  reachTheMenu(second, "Giulia");
  EXPECT_NE(second.console(40).line(3).find(" 5"), std::string::npos) << second.screenText();
  EXPECT_EQ(readFileBytes("Giulia.rec"), archiveAtLesson(5));
  tallyFaults(2);
}

// Francesca and Francesco share Francesc.rec by its eight characters: they cannot both
// work in it at once, in either program.
TEST(SharedFolder, NamesThatShareAnArchiveDoNotWorkInItAtOnce) {
  TemporaryDirectory folder;
  writeFileBytes("Francesc.rec", archiveAtLesson(3));
  TerminalSession francesca({.program = programPath("quarvento")});
  reachTheMenu(francesca, "Francesca");
  TerminalSession francesco({.program = programPath("quarventos")});
  ASSERT_TRUE(francesco.waitForText("Come ti chiami? ", seconds(15))) << francesco.screenText();
  typeAndWait(francesco, "Francesco\r", kAlreadyOpen);
  EXPECT_EQ(readFileBytes("Francesc.rec"), archiveAtLesson(3));
  tallyFaults(1);
}

// Two teachers add a phrase each to one lesson, at the same time: the file keeps both.
TEST(SharedFolder, TwoEditorsOfOneLessonBothKeepTheirPhrases) {
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", archiveAtLesson(4));
  writeFileBytes("Anna.rec", archiveAtLesson(4));
  writeFileBytes("LIV04.FRA", "\"sia data\"\r\n");
  TerminalSession marco({.program = programPath("quarvento")});
  TerminalSession anna({.program = programPath("quarvento")});
  reachTheMenu(marco, "Marco");
  reachTheMenu(anna, "Anna");
  for (TerminalSession* teacher : {&marco, &anna}) {
    typeAndWait(*teacher, "m", "LEZIONE NUMERO (max.28)?");
    typeAndWait(*teacher, "4\r", " Z - TORNA AL MENU'");
    typeAndWait(*teacher, "a", "SCRIVI * PER TERMINARE");
  }
  typeAndWait(marco, "il gelo\r*\r", " Z - TORNA AL MENU'");
  typeAndWait(anna, "la pioggia\r*\r", " Z - TORNA AL MENU'");
  EXPECT_EQ(readFileBytes("LIV04.FRA"), "\"sia data\"\r\n\"il gelo\"\r\n\"la pioggia\"\r\n");
  tallyFaults(1);
}

// Two teachers add to a lesson that has room for one more: the file never holds more than
// the 40 phrases a lesson draws from, and the teacher whose phrase found no room is told.
TEST(SharedFolder, TwoEditorsNeverPushALessonPastFortyAndTheSecondIsTold) {
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", archiveAtLesson(4));
  writeFileBytes("Anna.rec", archiveAtLesson(4));
  std::string lesson;
  for (int n = 1; n <= 39; ++n) lesson += "\"frase " + std::to_string(n) + "\"\r\n";
  writeFileBytes("LIV04.FRA", lesson);
  TerminalSession marco({.program = programPath("quarvento")});
  TerminalSession anna({.program = programPath("quarvento")});
  reachTheMenu(marco, "Marco");
  reachTheMenu(anna, "Anna");
  for (TerminalSession* teacher : {&marco, &anna}) {
    typeAndWait(*teacher, "m", "LEZIONE NUMERO (max.28)?");
    typeAndWait(*teacher, "4\r", " Z - TORNA AL MENU'");
    typeAndWait(*teacher, "a", "si può aggiungere ancora una frase");
  }
  typeAndWait(marco, "il gelo\r*\r", " Z - TORNA AL MENU'");
  typeAndWait(anna, "la pioggia\r*\r", "1 frase non aggiunta");
  typeAndWait(anna, " ", " Z - TORNA AL MENU'");
  EXPECT_EQ(readFileBytes("LIV04.FRA"), lesson + "\"il gelo\"\r\n");
  tallyFaults(1);
}

}  // namespace
}  // namespace quarvento::reliability
