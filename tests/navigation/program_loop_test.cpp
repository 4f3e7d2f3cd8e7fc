#include <gtest/gtest.h>

#include "navigation/navigation.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;
using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

// Start-up hands over to the menu, which serves its screens in turn until the exit.
TEST(RunProgram, GoesFromTheNameToTheMenuAndItsScreensUntilTheExit) {
  for (Variant variant : {Variant::standard, Variant::speech}) {
    TemporaryDirectory directory;
    writeFileBytes("LIV01.FRA", "\"asdf\"\r\n");
    HeadlessProgram program(variant);
    program.device.type("Franca\rs");   // a new archive, lesson 1
    program.device.type("f");           // the phrase, typed, then F back to the menu
    for (char key : std::string("asdf")) {
      // The speech variant drops a key typed ahead; time between keys keeps them all.
      program.device.elapse(10);
      program.device.type(std::string(1, key));
    }
    program.device.type("f");
    program.device.type("en");          // exit refused
    program.device.type("c12\r");       // lesson 12
    EXPECT_THROW(runProgram(program.state), ScriptEnded);
    EXPECT_EQ(program.line(2), "           MENU' PRINCIPALE");
    EXPECT_EQ(program.line(3), variant == Variant::speech ? "lezione numero  12" : "lezione numero: 12");
    EXPECT_EQ(program.line(4), "si introduce il tasto: c");
    EXPECT_EQ(program.text(20, 1, 3), variant == Variant::speech ? " P " : " P-");
    std::string archive = readFileBytes("Franca.rec");
    EXPECT_NE(archive.find("\r\n0\r\n12\r\n"), std::string::npos) << "line 13 holds the lesson";
    EXPECT_EQ(program.state.session.phraseFileName, "LIV12.FRA");
  }
}

TEST(RunProgram, EndsAtTheConfirmedExitOnEightyColumns) {
  TemporaryDirectory directory;
  HeadlessProgram program;
  program.device.type("Franca\rsEs");
  runProgram(program.state);
  EXPECT_TRUE(program.device.scriptEmpty());
  EXPECT_EQ(program.screen().width, 80);
  EXPECT_EQ(program.screen().toText(), std::string(25, '\n'));
}

}  // namespace
}  // namespace quarvento
