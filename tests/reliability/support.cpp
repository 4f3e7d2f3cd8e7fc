#include "tests/reliability/support.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>

namespace quarvento::reliability {
namespace {

// One short line per call, appended at once, so test programs running side by side
// never mix their lines.
void tally(std::string_view what, long count) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
  std::string line = std::string(what) + " " + std::string(digits, end) + "\n";
  int fd = ::open(QUARVENTO_RELIABILITY_TALLY, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

void tallyFaults(long count) { tally("guasti", count); }
void tallyInputs(long count) { tally("input", count); }

FolderContents contentsOf(const std::filesystem::path& folder) {
  FolderContents contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    std::string name = entry.path().lexically_relative(folder).string();
    contents[name] = entry.is_directory() ? "<cartella>" : testing::readFileBytes(entry.path());
  }
  return contents;
}

Classroom::Classroom() : folder_(outer_.path() / "aula") {
  testing::writeFileBytes(outer_.path() / "vicino.txt", "un file accanto all'aula\r\n");
  std::filesystem::create_directory(folder_);
  std::filesystem::current_path(folder_);
}

Classroom::~Classroom() { std::filesystem::current_path(outer_.path()); }

}  // namespace quarvento::reliability
