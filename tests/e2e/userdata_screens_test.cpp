// The best scores, the reconfiguration and the phrase editor in the real programs, under a
// pseudo-terminal: the screens a pupil sees and the files left on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace quarvento::e2e {
namespace {

using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

// A std::string copy of the key's view, passed below where a step takes Enter as text.
const std::string kEnter(keys::kEnter);

// Marco's archive: one result (212 keystrokes a minute, 3 errors, lesson 5) and lesson 5.
std::string marcosArchive(const std::string& settingsLines) {
  // One filled row and nine empty ones make the table's ten, then the settings follow. Values
  // stand as speed, quoted date, errors, lesson, with CR LF line ends, because the tests compare
  // the file byte for byte.
  return "212,\"23/12/2026\",3,5\r\n" + testing::emptyScoreRows(9) + settingsLines;
}
// One value a line, in the archive's order: beep mode 2, music 0, lesson 5, signals 0, blinking 1,
// colour monitor 1, whole screen 1.
const std::string kDefaultSettings = "2\r\n0\r\n5\r\n0\r\n1\r\n1\r\n1\r\n";

// Polls until the file holds exactly these bytes, since the program writes it in its own time. A
// missing or half-written file only means another round; false comes back after waitUntil's
// default timeout.
bool waitForBytes(TerminalSession& session, const std::filesystem::path& path,
                  const std::string& bytes) {
  return session.waitUntil([&] {
    return std::filesystem::exists(path) && readFileBytes(path) == bytes;
  });
}

// The same in each program, by its name.
class UserdataScreens : public ::testing::TestWithParam<const char*> {};

TEST_P(UserdataScreens, TShowsTheTableOnEightyColumnsAndComesBack) {
  const char* program = GetParam();
  // Must come before the files and the session: the relative file names and the program both use
  // the current directory. Being declared first, it also outlives the session, which kills a
  // program still running.
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", marcosArchive(kDefaultSettings));
  TerminalSession session({.program = programPath(program)});
  startAtTheMenu(session, "Marco");

  typeAndWait(session, "t", "PREMI UN TASTO PER CONTINUARE");
  // The prompt can show before the rest has been drawn, so single cells are read only once the
  // output has been still for a moment.
  ASSERT_TRUE(session.waitForQuiet());
  ConsoleView table = session.console(80);
  EXPECT_EQ(table.line(1), "MIGLIORI PUNTEGGI DI Marco");
  if (std::string_view(program) == "quarvento") {
    EXPECT_EQ(table.text(3, 15, 4), "DATA");
    EXPECT_EQ(table.text(3, 57, 6), "ERRORI");
    // The table starts on row 4, so its tenth row is row 13. Numbers carry a blank on either side,
    // dates do not. The screen's order is date, lesson, speed, errors, unlike the file's.
    EXPECT_EQ(table.text(4, 1, 14), " 1            ");
    EXPECT_EQ(table.text(4, 15, 10), "23/12/2026");
    EXPECT_EQ(table.text(4, 29, 4), " 5  ");
    EXPECT_EQ(table.text(4, 43, 5), " 212 ");
    EXPECT_EQ(table.text(4, 57, 3), " 3 ");
    EXPECT_EQ(table.text(13, 1, 14), " 10           ");
    EXPECT_EQ(table.cell(4, 15).foreground, 0);
    EXPECT_EQ(table.cell(4, 15).background, 7);
  } else {
    // Read aloud: the filled row as a sentence, the empty ones not at all.
    EXPECT_EQ(table.line(3), "1: 212 battute al minuto, 3 errori, lezione 5, il 23 dicembre 2026");
    EXPECT_EQ(table.line(4), "");
    EXPECT_EQ(table.line(5), "PREMI UN TASTO PER CONTINUARE");
  }

  // F1 arrives as three bytes, ESC O P, and has to count as the one key that the prompt asks for.
  session.type(keys::kF1);
  ASSERT_TRUE(session.waitForText("Esci al DOS", std::chrono::seconds(10))) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  ConsoleView menu = session.console(40);
  EXPECT_EQ(menu.text(2, 12, 16), "MENU' PRINCIPALE");
  // Read from the terminal and not through the 40-column view: the heading began at terminal
  // column 1, while that view starts at column 21 and would miss leftovers to its left.
  EXPECT_EQ(session.row(1).find("MIGLIORI"), std::string::npos) << session.screenText();
  EXPECT_EQ(readFileBytes("Marco.rec"), marcosArchive(kDefaultSettings));
}

TEST_P(UserdataScreens, RWalksTheSevenScreensAndTheArchiveChangesAsChosen) {
  const char* program = GetParam();
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", marcosArchive(kDefaultSettings));
  TerminalSession session({.program = programPath(program)});
  startAtTheMenu(session, "Marco");

  typeAndWait(session, "r", "<INVIO> continua <ESC> o Z esci");
  typeAndWait(session, kEnter, "Monitor a colori o monocromatico?");
  // The four leading blanks matter: the question already on the screen contains "monocromatico"
  // after a single blank, so without them the wait would succeed before the space had any effect.
  typeAndWait(session, " ", "    monocromatico");
  typeAndWait(session, kEnter, "Schermo intero o mezzo schermo?");
  typeAndWait(session, kEnter, "Regola il segnale acustico");
  // The beep mode starts at 2; the first space switches it off (0) and the second makes it always
  // sound (1), the value expected in the file.
  typeAndWait(session, " ", "ora è disinserito");
  typeAndWait(session, " ", "ora suona sempre");
  typeAndWait(session, kEnter, "dopo ogni punteggio significativo");
  typeAndWait(session, " ", "ora suona");
  typeAndWait(session, kEnter, "con dei segnali sonori");
  typeAndWait(session, kEnter, "durante gli esercizi sulle frasi");
  ConsoleView last = session.console(40);
  EXPECT_EQ(last.line(8), "    ora è attivato");
  EXPECT_EQ(last.line(10), "    SPAZIO : cambia     INVIO : conferma");
  session.type(keys::kUp);  // only redraws
  // The screen said "attivato" before the cursor key, so one space reaching "disattivato" also
  // shows that the key changed nothing.
  typeAndWait(session, " ", "ora è disattivato");
  typeAndWait(session, kEnter, "Modalità DSA");
  session.type(kEnter);

  // beepMode 1, music 1, lesson 5, signals 0, blinking 0, monochrome 0, whole screen 1.
  EXPECT_TRUE(waitForBytes(session, "Marco.rec", marcosArchive("1\r\n1\r\n5\r\n0\r\n0\r\n0\r\n1\r\n")))
      << readFileBytes("Marco.rec");
  ASSERT_TRUE(session.waitForText("MENU' PRINCIPALE")) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  EXPECT_EQ(session.console(40).cell(1, 12).background, 4) << "the banner";
}

// A plain TEST, so it runs once, with quarvento, and takes no part in the instantiation for both
// programs below.
TEST(UserdataScreens, EscOnTheOpeningScreenLeavesTheArchiveAlone) {
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", marcosArchive(kDefaultSettings));
  TerminalSession session({.program = programPath("quarvento")});
  startAtTheMenu(session, "Marco");

  // The capital letter opens the same screen as the "r" typed in the test above.
  typeAndWait(session, "R", "<INVIO> continua <ESC> o Z esci");
  typeAndWait(session, keys::kEscape, "MENU' PRINCIPALE");
  ASSERT_TRUE(session.waitForQuiet());
  EXPECT_EQ(readFileBytes("Marco.rec"), marcosArchive(kDefaultSettings));
}

TEST_P(UserdataScreens, MAddsAPhraseThatTheLessonFileThenHoldsAsItsLastLine) {
  const char* program = GetParam();
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", marcosArchive(kDefaultSettings));
  writeFileBytes("LIV04.FRA", "\"hai l'ago\"\r\n\"sia data\"\r\n");
  TerminalSession session({.program = programPath(program)});
  startAtTheMenu(session, "Marco");

  typeAndWait(session, "m", "LEZIONE NUMERO (max.28)?");
  // 40 is over the maximum of 28, so the question stays; 4 is then taken and leads to LIV04.FRA,
  // the number padded to two digits.
  typeAndWait(session, "40\r", "LEZIONE NUMERO (max.28)?");
  typeAndWait(session, "4\r", " Z - TORNA AL MENU'");
  typeAndWait(session, "a", "INSERISCI LE FRASI - SCRIVI * PER TERMINARE");
  // The comma is there on purpose: the phrase must stay one quoted line and not be split at it.
  typeAndWait(session, "la gioia, di Ida\r", "la gioia, di Ida");
  session.type("*\r");
  EXPECT_TRUE(waitForBytes(session, "LIV04.FRA",
                           "\"hai l'ago\"\r\n\"sia data\"\r\n\"la gioia, di Ida\"\r\n"))
      << readFileBytes("LIV04.FRA");
  typeAndWait(session, "z", "MENU' PRINCIPALE");
  ASSERT_TRUE(session.waitForText("Esci al DOS", std::chrono::seconds(10))) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  // The archive started at lesson 5, so a 4 on this row comes from the number given in the phrase
  // editor.
  EXPECT_NE(session.console(40).line(3).find(" 4"), std::string::npos) << session.screenText();
}

// Names the runs after the programs, as in ".../quarventos"; without it googletest would number
// them 0 and 1.
INSTANTIATE_TEST_SUITE_P(BothPrograms, UserdataScreens, ::testing::Values("quarvento", "quarventos"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace quarvento::e2e
