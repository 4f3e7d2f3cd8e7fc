#include "tests/support/headless_program.h"

#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/cp437.h"

namespace quarvento::testing {

std::string HeadlessProgram::text(int row, int column, int cells) const {
  std::string bytes = screen().rowText(row).substr(column - 1);
  if (cells > 0) bytes = bytes.substr(0, cells);
  return cp437::toUtf8(bytes);
}

std::string HeadlessProgram::line(int row) const {
  std::string text = this->text(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TemporaryDirectory::TemporaryDirectory() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quarvento-test-XXXXXX").string();
  path_ = ::mkdtemp(pattern.data());
  std::filesystem::current_path(path_);
}

TemporaryDirectory::~TemporaryDirectory() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool isLockFile(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  return name.starts_with('.') && name.ends_with(".lck");
}

bool holdsNoFiles(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (!isLockFile(entry.path())) return false;
  return true;
}

int errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ConsoleError& e) {
    return e.errorNumber;
  }
  return 0;
}

std::string readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

namespace {

bool italianLocaleLoads() {
  locale_t italian = newlocale(LC_ALL_MASK, kItalianLocale, static_cast<locale_t>(0));
  if (italian == static_cast<locale_t>(0)) return false;
  freelocale(italian);
  return true;
}

// Made once for every test program of a build, which are many processes at a time: the
// first makes it while the others wait for the folder's lock, then all use it. Whether it is
// there is asked of the folder, not of the C library, which would remember a locale missing.
bool makeBuildsItalianLocale() {
  const std::filesystem::path folder = QUARVENTO_TEST_LOCALES;
  const std::filesystem::path made = folder / kItalianLocale;
  std::error_code failed;
  if (!std::filesystem::is_directory(made, failed)) {
    std::filesystem::create_directories(folder, failed);
    int lock = ::open((folder / ".lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) return false;
    ::flock(lock, LOCK_EX);
    std::string pattern = (folder / ".nuova-XXXXXX").string();
    if (!std::filesystem::is_directory(made, failed) && ::mkdtemp(pattern.data()) != nullptr) {
      std::string command = "localedef -i it_IT -f UTF-8 '" + pattern + "/" + kItalianLocale + "' >/dev/null 2>&1";
      (void)std::system(command.c_str());  // its warnings aside, what counts is whether it loads
      // Renamed into place whole, so that no program ever reads half of it.
      std::filesystem::rename(std::filesystem::path(pattern) / kItalianLocale, made, failed);
      std::filesystem::remove_all(pattern, failed);
    }
    ::close(lock);  // and with it the lock
  }
  ::setenv("LOCPATH", folder.c_str(), 1);
  return italianLocaleLoads();
}

}  // namespace

bool makeItalianLocaleAvailable() {
  static const bool available = italianLocaleLoads() || makeBuildsItalianLocale();
  return available;
}

std::string emptyScoreRows(int count) {
  std::string rows;
  for (int row = 0; row < count; ++row) rows += "0,\"        \",0,0\r\n";
  return rows;
}

std::string newArchiveBytes(int lesson) {
  return emptyScoreRows(kScoreRows) + "2\r\n0\r\n" + formatNumberBare(lesson) + "\r\n0\r\n1\r\n1\r\n1\r\n";
}

}  // namespace quarvento::testing
