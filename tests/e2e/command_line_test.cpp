#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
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

}  // namespace
}  // namespace quarvento
