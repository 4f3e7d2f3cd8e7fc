#pragma once
// What the reliability tests share: a classroom folder whose every file can be compared
// before and after, and the tally of faults injected and inputs tried that report.sh prints
// at the end of the suite.

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/headless_program.h"

namespace quarvento::reliability {

// Adds to the suite's tally (a file beside the test program, emptied when ctest starts
// the suite).
void tallyFaults(long count);
void tallyInputs(long count);

// Every file under a folder, by path relative to it, with its bytes; folders too, with
// the mark "<cartella>", so that a folder made or removed also shows.
using FolderContents = std::map<std::string, std::string>;
FolderContents contentsOf(const std::filesystem::path& folder);

// A fresh folder "aula" made current, inside an outer folder that holds one file of its
// own: a program that writes beside the classroom, or loses a file, shows in snapshot().
class Classroom {
 public:
  Classroom();
  ~Classroom();
  Classroom(const Classroom&) = delete;
  Classroom& operator=(const Classroom&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // The outer folder and everything in it.
  FolderContents snapshot() const { return contentsOf(outer_.path()); }

 private:
  testing::TemporaryDirectory outer_;
  std::filesystem::path folder_;
};

}  // namespace quarvento::reliability
