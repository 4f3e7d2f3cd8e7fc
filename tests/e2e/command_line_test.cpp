#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/terminal_session.h"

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
    EXPECT_NE(help.output.find("Uso: " + name + " [--help | --version]"), std::string::npos);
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
  std::filesystem::path out = std::filesystem::temp_directory_path() / "registro-e2e";
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  Ran ran = run("cd '" + folder + "' && " + e2e::programPath("quarvento") + " --registro --csv '" +
                (out / "classe.csv").string() + "' --html '" + (out / "classe.html").string() + "'");
  EXPECT_EQ(ran.status, 0) << ran.output;
  EXPECT_NE(ran.output.find("7 alunni"), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("Anna Bianchi  5 "), std::string::npos) << ran.output;
  EXPECT_NE(ran.output.find("Foglio per il calcolo scritto in"), std::string::npos);
  std::ifstream sheet(out / "classe.csv", std::ios::binary);
  std::string bom(3, '\0');
  sheet.read(bom.data(), 3);
  EXPECT_EQ(bom, "\xEF\xBB\xBF");
  EXPECT_GT(std::filesystem::file_size(out / "classe.html"), 10000u);
  std::filesystem::remove_all(out);

  Ran missing = run(e2e::programPath("quarvento") + " --registro /non/esiste/aula");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("la cartella /non/esiste/aula non si può leggere: non esiste"),
            std::string::npos) << missing.output;
  Ran noFile = run(e2e::programPath("quarventos") + " --registro . --html");
  EXPECT_EQ(noFile.status, 2);
  EXPECT_NE(noFile.output.find("manca il nome del file dopo --html"), std::string::npos);
}

}  // namespace
}  // namespace quarvento
