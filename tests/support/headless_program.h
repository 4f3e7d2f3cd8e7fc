#pragma once
// A whole program on the headless console, for tests: keys in, screens and files out.

#include <filesystem>
#include <functional>
#include <string>

#include "console/console.h"
#include "posix_storage/posix_storage.h"
#include "session/program_state.h"
#include "tests/support/headless_device.h"
#include "tests/support/memory_storage.h"

namespace quarvento::testing {

// Enter as the keyboard sends it, for HeadlessDevice::type.
inline const std::string kEnter = "\r";

// Its files are those of the current directory, or those of `files` when given.
struct HeadlessProgram {
  explicit HeadlessProgram(Variant variant = Variant::standard, Storage* files = nullptr)
      : console(device, device, files != nullptr ? *files : directory), state(console, variant) {}

  HeadlessDevice device;
  PosixStorage directory;
  Console console;
  ProgramState state;

  const Screen& screen() const { return console.screen(); }
  // Row text as UTF-8 from a column for a number of cells (the rest of the row when 0).
  std::string text(int row, int column = 1, int cells = 0) const;
  // Row text as UTF-8 without its trailing blanks.
  std::string line(int row) const;
  const Cell& cell(int row, int column) const { return console.screen().at(row, column); }
};

// A fresh empty directory made current for the life of the object.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The console error number a call fails with, 0 when it does not fail.
int errorOf(const std::function<void()>& call);

std::string readFileBytes(const std::filesystem::path& path);
// The hidden lock files a program leaves beside the archives it held (".Giulia.rec.lck").
bool isLockFile(const std::filesystem::path& path);
// A folder that holds nothing but lock files.
bool holdsNoFiles(const std::filesystem::path& folder);
void writeFileBytes(const std::filesystem::path& path, const std::string& bytes);

// Makes the Italian locale it_IT.UTF-8 usable by this process and the programs it starts:
// the system's when installed, else one made with localedef (package locales) once for the
// build, in its folder tests/locales, named by LOCPATH in this process's environment. False
// when neither can be had.
bool makeItalianLocaleAvailable();
inline constexpr const char* kItalianLocale = "it_IT.UTF-8";

// Archive file bytes: `count` score rows without a result.
std::string emptyScoreRows(int count);
// The archive of a new pupil (no results, a new archive's preferences) moved to `lesson`.
std::string newArchiveBytes(int lesson = 1);

}  // namespace quarvento::testing
