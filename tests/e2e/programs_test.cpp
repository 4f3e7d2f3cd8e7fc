// The real programs under a pseudo-terminal: title screen, name, creation dialog, the new
// archive on disk, the failure path and the way out on a signal.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace quarvento::e2e {
namespace {

using namespace std::chrono_literals;
using testing::newArchiveBytes;
using testing::readFileBytes;
using testing::TemporaryDirectory;

// Rows and columns given to a view of this width count from 1 inside the 40-column console;
// session.cell counts over the whole terminal, margin included.
constexpr int kTitleWidth = 40;

// Takes a string, not a char, because a box-drawing character is several bytes in UTF-8. Zero
// times gives an empty string.
std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// Gives false when the wait runs out, so callers assert on it before they read the file.
bool waitForFile(TerminalSession& session, const std::filesystem::path& path) {
  return session.waitUntil([&] { return std::filesystem::exists(path); });
}

// Failures are reported at these lines, not at the caller's, so the message carries the row and
// column to tell which call failed.
void expectColours(const ConsoleView& view, int row, int column, int foreground, int background) {
  EXPECT_EQ(view.cell(row, column).foreground, foreground) << row << "," << column;
  EXPECT_EQ(view.cell(row, column).background, background) << row << "," << column;
}

TEST(Programs, TitleScreenCreationDialogAndNewArchive) {
  // Declared before the session, so it is destroyed after it: the folder outlives the session that
  // works in it.
  TemporaryDirectory folder;
  TerminalSession session({.program = programPath("quarvento")});
  ASSERT_TRUE(session.waitForText("Come ti chiami? ")) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  // The view follows the live screen: the same object reads the creation dialog further down,
  // after more keys.
  ConsoleView title = session.console(kTitleWidth);
  EXPECT_EQ(title.text(2, 4, 32), "esercizi sull'uso della tastiera");
  expectColours(title, 2, 4, 15, 0);
  expectColours(title, 1, 1, 7, 0);
  expectColours(title, 3, 40, 7, 0);
  EXPECT_EQ(title.text(5, 12, 16), "   Quarvento    ");
  expectColours(title, 5, 12, 7, 4);
  // The name's band is 16 cells from column 12, so 27 is its last cell: both ends are checked.
  expectColours(title, 5, 27, 7, 4);
  // One corner, 30 bars and one corner make 32 cells from column 4, so the frame's right edge is
  // column 35, where the bottom corner is looked for.
  EXPECT_EQ(title.text(7, 4, 32), "╔" + repeated("═", 30) + "╗");
  EXPECT_EQ(title.text(18, 35, 1), "╝");
  EXPECT_EQ(title.text(23, 3, 8), "Marvisco");
  EXPECT_EQ(title.text(24, 16, 8), "Selvarda");
  expectColours(title, 23, 3, 15, 0);
  expectColours(title, 25, 40, 15, 0);
  EXPECT_EQ(title.text(9, 6, 16), "Come ti chiami? ");
  expectColours(title, 9, 6, 0, 7);
  EXPECT_EQ(session.cell(1, 1).background, 1);  // the margin in the blue border colour
  // The prompt starts at column 6 and takes 16 cells with its final blank: 6 + 16 = 22.
  EXPECT_EQ(title.cursor(), std::pair(9, 22));

  // Fourteen letters: the dialog shows the whole name, while the file keeps the first eight,
  // "Francesc".
  session.type("Francescamaria\r");
  ASSERT_TRUE(session.waitForText("(s/n)")) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  EXPECT_EQ(title.text(11, 6, 22), "Non esiste un archivio");
  EXPECT_EQ(title.text(12, 6, 26), "intestato a Francescamaria");
  EXPECT_EQ(title.text(14, 6, 29), "Vuoi aprirne uno nuovo? (s/n)");
  session.type("x");
  // Gives the program time to act on the "x"; checked at once, the file would be absent whatever
  // the key did.
  session.pump(100ms);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Francesc.rec"));
  session.type("s");
  ASSERT_TRUE(waitForFile(session, folder.path() / "Francesc.rec"));
  EXPECT_EQ(readFileBytes(folder.path() / "Francesc.rec"), newArchiveBytes());

  session.signal(SIGTERM);
  // A signal's exit status is 128 plus its number, so 143 for SIGTERM.
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
  EXPECT_TRUE(session.terminalRestored());
}

TEST(Programs, ItalianLettersTypedReachTheProgramAsThemselves) {
  TemporaryDirectory folder;
  TerminalSession session({.program = programPath("quarvento")});
  ASSERT_TRUE(session.waitForText("Come ti chiami? ")) << session.screenText();
  // Five letters but ten bytes in UTF-8: the file name expected below is whole, so its eight-place
  // limit must count letters, not UTF-8 bytes.
  session.type("òàùèì\r");
  ASSERT_TRUE(session.waitForText("intestato a òàùèì")) << session.screenText();
  // A capital here, a small "s" in the other tests: both must count as yes.
  session.type("S");
  // The name became code page 437 inside and the file name UTF-8 again.
  ASSERT_TRUE(waitForFile(session, folder.path() / "òàùèì.rec"));
  EXPECT_EQ(readFileBytes(folder.path() / "òàùèì.rec"), newArchiveBytes());
}

// A program that has not sounded yet maps no audio or display library: SDL, and what it
// brings, comes with the first sound.
TEST(Programs, AtTheNamePromptOnlyAFewLibrariesAndNoneForSound) {
  TemporaryDirectory folder;
  TerminalSession session({.program = programPath("quarvento")});
  ASSERT_TRUE(session.waitForText("Come ti chiami? ")) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  std::vector<std::string> libraries = mappedLibraries(session.pid());
  // Joined into one text so that a search for part of a name matches whatever path or version
  // suffix surrounds it, and a failure prints the full list.
  std::string listed;
  for (const std::string& library : libraries) listed += library + "\n";
  EXPECT_LE(libraries.size(), 12u) << listed;
  for (std::string_view sound : {"libSDL2", "libasound", "libpulse", "libX11", "libwayland"})
    EXPECT_EQ(listed.find(sound), std::string::npos) << listed;
}

// Only what changed goes to the terminal: a letter echoed at the prompt is a few bytes, not
// a screen (which matters on a slow line and to a screen reader).
TEST(Programs, ALetterEchoedAtThePromptCostsAFewBytes) {
  TemporaryDirectory folder;
  TerminalSession session({.program = programPath("quarvento")});
  ASSERT_TRUE(session.waitForText("Come ti chiami? ")) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  // The last key is DEL, the byte a terminal's backspace key commonly sends: rubbing out is held
  // to the same limit as a letter, and "Marco" ends as "Marc".
  for (std::string letter : {"M", "a", "r", "c", "o", "\x7f"}) {
    std::size_t before = session.bytesReceived();
    session.type(letter);
    ASSERT_TRUE(session.waitForQuiet(50ms));
    // Without this lower bound a key that echoed nothing would pass the limit below with 0 bytes.
    EXPECT_GT(session.bytesReceived(), before) << letter;
    EXPECT_LT(session.bytesReceived() - before, 30u) << letter;
  }
  EXPECT_EQ(session.console(kTitleWidth).text(9, 6, 20), "Come ti chiami? Marc");
}

TEST(Programs, SpeechVariantTitleAndDialogWithTheCursorWhereTheTextIs) {
  TemporaryDirectory folder;
  TerminalSession session({.program = programPath("quarventos")});
  ASSERT_TRUE(session.waitForText("programma Quarvento")) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  ConsoleView title = session.console(kTitleWidth);
  EXPECT_EQ(title.text(2, 3, 8), "Marvisco");
  EXPECT_EQ(title.text(24, 3, 27), "Versione per sintesi vocale");
  expectColours(title, 10, 6, 1, 7);
  // A key cuts the pause short and is the first letter of the name.
  session.type("Ugo");
  ASSERT_TRUE(session.waitForText("Come ti chiami? Ugo")) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  EXPECT_EQ(title.text(12, 6, 19), "Come ti chiami? Ugo");
  EXPECT_TRUE(session.cursorVisible());
  // Column 6 plus the 19 cells of prompt and name gives 25, the cell right after the last letter.
  EXPECT_EQ(title.cursor(), std::pair(12, 25));
  session.type("\r");
  ASSERT_TRUE(session.waitForText("Non esiste un archivio col nome Ugo")) << session.screenText();
  session.type("s");
  ASSERT_TRUE(waitForFile(session, folder.path() / "Ugo.rec"));
  EXPECT_EQ(readFileBytes(folder.path() / "Ugo.rec"), newArchiveBytes());
  // SIGHUP is what a program gets when its terminal goes away; the exit must be as orderly as on
  // SIGTERM, with status 129.
  session.signal(SIGHUP);
  EXPECT_EQ(session.waitForExit(), 128 + SIGHUP);
  EXPECT_TRUE(session.terminalRestored());
}

TEST(Programs, AFailureGivesTheTerminalBackAndExplainsItself) {
  TemporaryDirectory folder;
  // A score row starts with the speed, a number; "abc" in its place makes the archive unreadable
  // as soon as the name is entered.
  testing::writeFileBytes(folder.path() / "Marco.rec", "abc,\"x\",1,1\r\n");
  TerminalSession session({.program = programPath("quarvento")});
  ASSERT_TRUE(session.waitForText("Come ti chiami? ")) << session.screenText();
  session.type("Marco\r");
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_TRUE(session.terminalRestored());
  // Standard error shares the terminal: the lines stay on the main screen.
  std::string shown = session.screenText();
  // The line breaks are part of the search: both lines must be complete and follow one another.
  EXPECT_NE(shown.find(" errore n. 13\nalla riga n. 100\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Al posto di un numero il file contiene altro."), std::string::npos) << shown;
  EXPECT_NE(shown.find("File: Marco.rec"), std::string::npos) << shown;
  // A failed read must leave the pupil's file byte for byte as it was, not replace it with a new
  // archive.
  EXPECT_EQ(readFileBytes(folder.path() / "Marco.rec"), "abc,\"x\",1,1\r\n");
}

}  // namespace
}  // namespace quarvento::e2e
