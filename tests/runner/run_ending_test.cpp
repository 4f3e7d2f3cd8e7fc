/*
 * Checks how an exception that stops the program becomes an exit status, a report and lines on the
 * screen. A table of cases throws each kind of failure, hands it to endingOfFailure while it is
 * being caught, and compares the ending and rows 20 and 21 with what is expected. A second test
 * calls fatalError directly for the details of printing: padding, colours, cursor and the moment
 * of display.
 */
#include "runner/run_ending.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/console_error.h"
#include "runner/failure_path.h"
#include "session/failure_location.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;

ConsoleError diskFullWritingArchive() {
  // The hex escape ends at the dot, which is no hex digit. The expected reports hold the same
  // letter in UTF-8, so the conversion of the file name is tested too.
  ConsoleError failure(error::kDiskFull, "Nicol\x95.rec");  // ò in code page 437
  failure.location = location::kWritingArchive;
  return failure;
}

struct EndingCase {
  const char* what;
  std::function<void()> fail;
  // When false, endingOfFailure gets a null console and rows 20 and 21 must stay blank.
  bool withScreen;
  // With a console that stays visible, the report leaves out the two error lines already on it;
  // with no console they are in the report even if this is true.
  bool screenStays;
  bool failed;
  // Input ended by a signal gives 128 plus its number, so signal 15 gives 143; every case marked
  // as failed gives 1.
  int exitStatus;
  std::string report;
  std::vector<std::string> shownLines;  // rows 20 and 21 after the failure
};

TEST(RunEnding, EachKindOfFailureEndsAsThePupilIsToldIt) {
  const std::string diskFullLines = " errore n. 61 \nalla riga n. 200 \n";
  const std::string diskFullMeaning = "Il disco è pieno: il file non è stato scritto.\nFile: Nicolò.rec\n";
  const std::vector<std::string> diskFullShown{" errore n. 61", "alla riga n. 200"};
  const std::vector<EndingCase> cases{
      {"a console failure on the screen", [] { throw diskFullWritingArchive(); }, true, false, true, 1,
       diskFullLines + diskFullMeaning, diskFullShown},
      {"the same where the screen stays once given back", [] { throw diskFullWritingArchive(); }, true, true,
       true, 1, diskFullMeaning, diskFullShown},
      {"a console failure before the program has a screen", [] { throw diskFullWritingArchive(); }, false, true,
       true, 1, diskFullLines + diskFullMeaning, {"", ""}},
      {"a failure from no known place, with a detail",
       [] { throw ConsoleError(error::kDeviceIoError, "", "la chiavetta è stata tolta"); }, true, false, true, 1,
       " errore n. 57 \nalla riga n. 900 \nErrore di lettura o di scrittura.\nla chiavetta è stata tolta\n",
       {" errore n. 57", "alla riga n. 900"}},
      {"input ended by a signal", [] { throw InputEnded{15}; }, true, false, false, 143, "", {"", ""}},
      {"input ended with no signal", [] { throw InputEnded{}; }, true, false, false, 128, "", {"", ""}},
      {"a terminal that cannot be used",
       [] { throw DeviceUnavailable("Quarvento va avviato in una finestra di terminale."); }, false, false,
       true, 1, "Quarvento va avviato in una finestra di terminale.\n", {"", ""}},
      {"a library's exception", [] { throw std::out_of_range("vector::at"); }, true, false, true, 1,
       "Quarvento si è fermato per un errore imprevisto: vector::at\n", {"", ""}},
      {"anything else thrown", [] { throw 42; }, true, false, true, 1,
       "Quarvento si è fermato per un errore imprevisto.\n", {"", ""}},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessProgram p;
    // Puts the cursor where the two lines are looked for, since the failure is printed from the
    // cursor on.
    p.console.locate(20, 1);
    RunEnding ending;
    try {
      c.fail();
    } catch (...) {
      // The call takes no exception as an argument, so it is made inside the handler, while the
      // caught one is still current.
      ending = endingOfFailure(c.withScreen ? &p.console : nullptr, c.screenStays);
    }
    EXPECT_EQ(ending.failed, c.failed);
    EXPECT_EQ(ending.exitStatus, c.exitStatus);
    EXPECT_EQ(ending.report, c.report);
    EXPECT_EQ(p.line(20), c.shownLines[0]);
    EXPECT_EQ(p.line(21), c.shownLines[1]);
  }
}

TEST(FatalError, PrintsTheNumberAndThePlaceAtTheCursorInTheColoursInForce) {
  HeadlessProgram p;
  p.console.setWidth(40);
  p.console.setColour(4, 7, 1);
  p.console.locate(20, 1);
  fatalError(p.console, diskFullWritingArchive());
  // The printed text is 14 characters with its closing space; the 15th read here is an untouched
  // blank.
  EXPECT_EQ(p.text(20, 1, 15), " errore n. 61  ");
  EXPECT_EQ(p.text(21, 1, 18), "alla riga n. 200  ");
  // Column 2 holds the first letter, as column 1 of this row is a space.
  EXPECT_EQ(p.cell(20, 2).foreground, 4);
  EXPECT_EQ(p.cell(21, 1).background, 7);
  EXPECT_EQ(p.console.cursorRow(), 22);
  EXPECT_EQ(p.device.shown().rowText(20).substr(0, 14), " errore n. 61 ") << "shown at once";
}

}  // namespace
}  // namespace quarvento
