// The programs on a machine set to Italian: a locale that writes 2,5 must change nothing in
// the files, which the terminal programs, the browser and the register all read.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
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

// Marco's archive: a result of 87.5 keystrokes a minute, then the settings lines.
std::string decimalSpeedArchive(const std::string& settingsLines) {
  return "87.5,\"23/12/2026\",3,5\r\n" + testing::emptyScoreRows(9) + settingsLines;
}

std::string localeSetting(bool italian) {
  return std::string("LC_ALL=") + (italian ? testing::kItalianLocale : "C.UTF-8");
}

// The environment a program gets: the locale, and where a generated one lies.
std::vector<std::string> environmentFor(bool italian) {
  std::vector<std::string> settings{localeSetting(italian)};
  if (const char* path = std::getenv("LOCPATH")) settings.push_back(std::string("LOCPATH=") + path);
  return settings;
}

// The archive rewritten by the reconfiguration, with the monitor made monochrome.
std::string archiveAfterReconfiguring(bool italian) {
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", decimalSpeedArchive("2\r\n0\r\n5\r\n0\r\n1\r\n1\r\n1\r\n"));
  TerminalSession session({.program = programPath("quarvento"), .environment = environmentFor(italian)});
  EXPECT_TRUE(session.waitForText("Come ti chiami? ", std::chrono::seconds(20))) << session.screenText();
  session.type("Marco\r");
  EXPECT_TRUE(session.waitForText("Esci al DOS", std::chrono::seconds(20))) << session.screenText();
  typeAndWait(session, "r", "<INVIO> continua <ESC> o Z esci");
  typeAndWait(session, "\r", "Monitor a colori o monocromatico?");
  typeAndWait(session, " ", "    monocromatico");
  for (std::string_view next : {"Schermo intero o mezzo schermo?", "Regola il segnale acustico",
                                "dopo ogni punteggio significativo", "con dei segnali sonori",
                                "durante gli esercizi sulle frasi", "Modalità DSA", "MENU' PRINCIPALE"})
    typeAndWait(session, "\r", next);
  return readFileBytes("Marco.rec");
}

TEST(ItalianLocale, TheArchiveIsWrittenTheSameUnderItAsUnderC) {
  if (!testing::makeItalianLocaleAvailable()) GTEST_SKIP() << "nessuna locale it_IT.UTF-8 (pacchetto locales)";
  std::string expected = decimalSpeedArchive("2\r\n0\r\n5\r\n0\r\n1\r\n0\r\n1\r\n");
  EXPECT_EQ(archiveAfterReconfiguring(false), expected);
  EXPECT_EQ(archiveAfterReconfiguring(true), expected);
}

// The register's sheet and page of the class, written under the locale given.
std::pair<std::string, std::string> registerFiles(bool italian) {
  TemporaryDirectory out;
  std::string command = "env " + localeSetting(italian) + " " + programPath("quarvento") + " --registro '" +
                        QUARVENTO_REGISTER_FIXTURE + "/3B' --al 18/12/2026 --csv classe.csv --html classe.html" +
                        " >/dev/null 2>&1 </dev/null";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return {readFileBytes("classe.csv"), readFileBytes("classe.html")};
}

TEST(ItalianLocale, TheRegistersSheetAndPageAreTheSameUnderItAsUnderC) {
  if (!testing::makeItalianLocaleAvailable()) GTEST_SKIP() << "nessuna locale it_IT.UTF-8 (pacchetto locales)";
  auto [sheetInC, pageInC] = registerFiles(false);
  auto [sheetInItalian, pageInItalian] = registerFiles(true);
  ASSERT_GT(sheetInC.size(), 500u);
  ASSERT_GT(pageInC.size(), 10000u);
  EXPECT_NE(sheetInC.find("\"97,8\""), std::string::npos) << "the sheet's own decimal comma";
  EXPECT_TRUE(sheetInItalian == sheetInC) << "the sheet differs under " << testing::kItalianLocale;
  EXPECT_TRUE(pageInItalian == pageInC) << "the page differs under " << testing::kItalianLocale;
}

}  // namespace
}  // namespace quarvento::e2e
