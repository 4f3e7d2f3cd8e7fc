#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

struct Ran {
  std::string output;
  int status = -1;
};

// Runs a program without a terminal, as a package script or a curious user would.
Ran run(const std::string& command) {
  Ran ran;
  FILE* pipe = ::popen((command + " 2>&1 </dev/null").c_str(), "r");
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) ran.output += buffer;
  int raw = ::pclose(pipe);
  ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return ran;
}

TEST(CommandLine, VersionAndHelpAnswerWithoutATerminal) {
  for (std::string name : {"quarvento", "quarventos"}) {
    Ran version = run(e2e::programPath(name) + " --version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, name + " 1.0.0\n");

    Ran help = run(e2e::programPath(name) + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Uso: " + name + " [--help | --version | --dsa]"), std::string::npos);
    EXPECT_NE(help.output.find("tastiera italiana"), std::string::npos);
  }
}

TEST(CommandLine, AnUnknownOptionIsRefusedAndNothingStarts) {
  Ran ran = run(e2e::programPath("quarvento") + " --colori");
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.output.find("opzione non riconosciuta: --colori"), std::string::npos);
  EXPECT_EQ(ran.output.find("\x1b["), std::string::npos);  // no screen was drawn
}

TEST(CommandLine, TheRegisterPrintsTheClassAndWritesTheSheetAndThePage) {
  std::string folder = QUARVENTO_REGISTER_FIXTURE;
  // A folder of its own: other runs of the suite may be going on beside this one.
  std::string pattern = ::testing::TempDir() + "registro-e2e-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  std::filesystem::path out = pattern;
  Ran ran = run("cd '" + folder + "' && " + e2e::programPath("quarvento") + " --registro --csv '" +
                (out / "classe.csv").string() + "' --html '" + (out / "classe.html").string() +
                "' --attestati '" + (out / "attestati.html").string() + "' --al 20/12/2026");
  EXPECT_EQ(ran.status, 0) << ran.output;
  // Into a pipe the whole table, its heading once.
  EXPECT_TRUE(ran.output.starts_with("Registro della classe - 7 alunni - fino al 20/12/2026\n")) << ran.output;
  EXPECT_NE(ran.output.find("\nAnna Bianchi        5  132 "), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("Foglio per il calcolo scritto in"), std::string::npos);
  EXPECT_NE(ran.output.find("Attestati da stampare scritti in"), std::string::npos);
  EXPECT_EQ(ran.output.find("\x1b["), std::string::npos);
  std::ifstream sheet(out / "classe.csv", std::ios::binary);
  std::string bom(3, '\0');
  sheet.read(bom.data(), 3);
  EXPECT_EQ(bom, "\xEF\xBB\xBF");
  EXPECT_GT(std::filesystem::file_size(out / "classe.html"), 10000u);
  EXPECT_GT(std::filesystem::file_size(out / "attestati.html"), 1000u);
  // The page is for others to read too: the umask's mode, not a temporary file's 0600.
  EXPECT_NE(std::filesystem::status(out / "classe.html").permissions() & std::filesystem::perms::others_read,
            std::filesystem::perms::none);
  std::filesystem::create_directories(out / "cartella.csv");

  // Why a file cannot be written, and nothing half written left behind.
  struct Refusal {
    std::string arguments, message;
  } refusals[] = {
      {"--csv '" + (out / "manca" / "x.csv").string() + "'",
       "il foglio " + (out / "manca" / "x.csv").string() + " non si può scrivere: la cartella " +
           (out / "manca").string() + " non esiste"},
      {"--html '" + (out / "cartella.csv").string() + "'",
       "la pagina " + (out / "cartella.csv").string() + " non si può scrivere: " +
           (out / "cartella.csv").string() + " è una cartella o un altro oggetto, non un file"},
      {"--dal 31/02/2026", "la data 31/02/2026 dopo --dal va scritta GG/MM/AAAA"},
      {"--dal 10/12/2026 --al 01/12/2026", "il periodo finisce (--al) prima di cominciare (--dal)"},
      {"--al", "manca la data dopo --al"},
  };
  for (const Refusal& refusal : refusals) {
    Ran refused = run(e2e::programPath("quarvento") + " --registro '" + folder + "' " + refusal.arguments);
    EXPECT_NE(refused.status, 0) << refusal.arguments;
    EXPECT_NE(refused.output.find(refusal.message), std::string::npos) << refused.output;
  }
  // sysfs takes no new file, root's either: no permission, or a read-only mount.
  Ran sysfs = run(e2e::programPath("quarvento") + " --registro '" + folder + "' --csv /sys/registro.csv");
  EXPECT_TRUE(sysfs.output.ends_with("non si può scrivere: non hai il permesso di scrivere nella cartella /sys\n") ||
              sysfs.output.ends_with("non si può scrivere: il disco di /sys si può solo leggere\n"))
      << sysfs.output;
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out)) ++files;
  EXPECT_EQ(files, 4u);  // the sheet, the page, the certificates and the folder
  std::filesystem::remove_all(out);

  Ran missing = run(e2e::programPath("quarvento") + " --registro /non/esiste/aula");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("la cartella /non/esiste/aula non si può leggere: non esiste"),
            std::string::npos) << missing.output;
  Ran noFile = run(e2e::programPath("quarventos") + " --registro . --html");
  EXPECT_EQ(noFile.status, 2);
  EXPECT_NE(noFile.output.find("manca il nome del file dopo --html"), std::string::npos);
}

// A sheet the teacher shares keeps its mode and owner when the register writes it again, as
// a pupil's archive does; a protected one is left as it was, and no temporary file stays.
TEST(CommandLine, TheRegisterRewritesATeachersFileKeepingItsModeAndOwner) {
  std::string pattern = ::testing::TempDir() + "registro-owner-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  std::filesystem::path out = pattern;
  std::string sheet = (out / "classe.csv").string(), locked = (out / "bloccato.csv").string();
  std::ofstream(sheet) << "vecchio";
  std::ofstream(locked) << "vecchio";
  ::chmod(sheet.c_str(), 0640);
  ::chmod(locked.c_str(), 0444);
  bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::chown(sheet.c_str(), 4321, 4322), 0);
  Ran ran = run(e2e::programPath("quarvento") + " --registro '" + QUARVENTO_REGISTER_FIXTURE + "' --csv '" + sheet + "'");
  EXPECT_EQ(ran.status, 0) << ran.output;
  struct stat info {};
  ASSERT_EQ(::stat(sheet.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
  }
  EXPECT_GT(info.st_size, 100);
  if (!root) {  // root may write any file
    Ran refused = run(e2e::programPath("quarvento") + " --registro '" + QUARVENTO_REGISTER_FIXTURE + "' --csv '" + locked + "'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.output.ends_with("non si può scrivere: il file è protetto in scrittura\n")) << refused.output;
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out)) ++files;
  EXPECT_EQ(files, 2u);
  std::filesystem::remove_all(out);
}

// The table on an 80x25 terminal: the heading stays while Space, the arrows and b move the
// rows under it, q ends and gives the terminal back.
TEST(CommandLine, TheRegisterIsPagedOnATerminalWithItsHeadingKept) {
  std::string folder = std::string(QUARVENTO_REGISTER_FIXTURE) + "/3B";
  e2e::TerminalSession session(
      {.program = e2e::programPath("quarvento"), .arguments = {"--registro", folder, "--al", "18/12/2026"}});
  ASSERT_TRUE(session.waitForText("righe 1-21 di ")) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  const std::string heading = "Alunno            Lez  Vel Err Prec Min/s Ultimo   Andam Obiet Tasti deboli";
  EXPECT_EQ(session.row(1), "Registro della classe - 21 alunni - fino al 18/12/2026");
  EXPECT_EQ(session.row(3), heading);
  EXPECT_EQ(session.row(4), "DA SEGUIRE (5)");
  EXPECT_TRUE(session.row(5).starts_with("Elena Fabbri ")) << session.row(5);
  EXPECT_TRUE(session.row(25).starts_with("righe 1-21 di ")) << session.row(25);
  EXPECT_TRUE(session.cell(25, 1).reverse);
  for (int row = 1; row <= 25; ++row) EXPECT_LE(session.row(row).size(), 80u * 4) << row;

  session.type(" ");
  ASSERT_TRUE(session.waitForText("righe 22-")) << session.screenText();
  EXPECT_EQ(session.row(3), heading);  // kept
  std::string secondPage = session.screenText();
  EXPECT_EQ(secondPage.find("DA SEGUIRE"), std::string::npos);
  session.type(e2e::keys::kUp);
  ASSERT_TRUE(session.waitForText("righe 21-")) << session.screenText();
  session.type(e2e::keys::kDown);
  ASSERT_TRUE(session.waitForText("righe 22-")) << session.screenText();
  session.type("b");
  ASSERT_TRUE(session.waitForText("righe 1-21 di ")) << session.screenText();
  // A smaller window: the heading stays, fewer rows under it.
  session.resize(12, 80);
  ASSERT_TRUE(session.waitForText("righe 1-8 di ")) << session.screenText();
  EXPECT_EQ(session.row(3), heading);
  session.type(e2e::keys::kPageDown);
  ASSERT_TRUE(session.waitForText("righe 9-16 di ")) << session.screenText();
  session.type("q");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(session.terminalRestored());

  // Ended from outside, it gives the terminal back all the same.
  e2e::TerminalSession stopped(
      {.program = e2e::programPath("quarvento"), .arguments = {"--registro", folder, "--al", "18/12/2026"}});
  ASSERT_TRUE(stopped.waitForText("righe 1-21 di ")) << stopped.screenText();
  stopped.signal(SIGTERM);
  EXPECT_EQ(stopped.waitForExit(), 128 + SIGTERM);
  EXPECT_TRUE(stopped.terminalRestored());

  // A table the window holds whole is written as into a pipe, with no key to press.
  e2e::TerminalSession tall({.program = e2e::programPath("quarvento"),
                             .arguments = {"--registro", folder, "--al", "18/12/2026"},
                             .rows = 60});
  EXPECT_EQ(tall.waitForExit(), 0);
  EXPECT_EQ(tall.row(1), "Registro della classe - 21 alunni - fino al 18/12/2026");
  EXPECT_NE(tall.screenText().find("Tasti deboli della classe: s: debole per 4 alunni"), std::string::npos)
      << tall.screenText();
  EXPECT_EQ(tall.screenText().find("righe 1-"), std::string::npos);
}

// A teacher edits a lesson with no pupil: no name is asked, no archive is made, and the
// lesson's file is written in the folder.
TEST(CommandLine, ThePhraseEditorOpensForATeacherWithoutAPupil) {
  for (std::string program : {"quarvento", "quarventos"}) {
    testing::TemporaryDirectory folder;
    e2e::TerminalSession session({.program = e2e::programPath(program), .arguments = {"--frasi", "3"}});
    ASSERT_TRUE(session.waitForText(" Z - ESCI")) << session.screenText();
    EXPECT_EQ(session.screenText().find("Come ti chiami"), std::string::npos);
    session.type("a");
    ASSERT_TRUE(session.waitForText("INSERISCI LE FRASI"));
    session.type("la zia");
    ASSERT_TRUE(session.waitForText("(6 di 35)")) << session.screenText();
    session.type("\r");
    ASSERT_TRUE(session.waitForText("non ancora insegnati: z i")) << session.screenText();
    session.type("*\r");
    ASSERT_TRUE(session.waitForText(" A - AGGIUNGI"));
    session.type("z");
    EXPECT_EQ(session.waitForExit(), 0) << program;
    EXPECT_TRUE(session.terminalRestored());
    std::string lesson = testing::readFileBytes("LIV03.FRA");
    EXPECT_TRUE(lesson.ends_with("\"la zia\"\r\n")) << lesson;
    for (const auto& entry : std::filesystem::directory_iterator("."))
      EXPECT_NE(entry.path().extension(), ".rec") << entry.path();
  }
  testing::TemporaryDirectory folder;
  e2e::TerminalSession asked({.program = e2e::programPath("quarvento"), .arguments = {"--frasi"}});
  ASSERT_TRUE(asked.waitForText("LEZIONE NUMERO (max.28)?")) << asked.screenText();
  asked.type("12\r");
  ASSERT_TRUE(asked.waitForText(" Z - ESCI"));
  asked.type("z");
  EXPECT_EQ(asked.waitForExit(), 0);

  Ran refused = run(e2e::programPath("quarvento") + " --frasi 29");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.output, "quarvento --frasi: la lezione va da 1 a 28\n");
}

}  // namespace
}  // namespace quarvento
