// Any archive content is read into values the program can use, or refused as a console
// failure that names the archive; what a read accepts is written and read back unchanged.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/console.h"
#include "console/headless_device.h"
#include "console/posix_storage.h"
#include "session/program_state.h"
#include "userdata/user_archive.h"

namespace {

using namespace quarvento;

constexpr const char* kArchive = "Fuzz.rec";

// The archive lives in a folder of the fuzz run's own, removed when the run ends; each input
// is read there and the run's own folder made current again, for libFuzzer's relative paths.
class FuzzFolder {
 public:
  FuzzFolder() {
    std::string pattern = (base() / "quarvento-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  // Memory where the system has it: every input is written and flushed twice.
  static std::filesystem::path base() {
    if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return std::filesystem::temp_directory_path();
  }

  std::filesystem::path path_;
};

class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

struct Program {
  Program() : console(device, device, files), state(console, Variant::standard) {
    state.pupilName = "Fuzz";
    state.archiveFileName = kArchive;
    state.lessonNumber = 1;
    state.settings.colourMonitor = 1;
    state.settings.fullScreen = 1;
  }
  HeadlessDevice device;
  PosixStorage files;
  Console console;
  ProgramState state;
};

void require(bool condition) {
  if (!condition) std::abort();
}

bool within(int value, int low, int high) { return value >= low && value <= high; }

// What the screens rely on: lessons index tables, the monitor and screen settings are colours
// and widths, speeds and errors are printed as numbers.
void checkUsable(const ProgramState& state) {
  require(within(state.lessonNumber, 1, kLessonCount));
  require(within(state.settings.colourMonitor, 0, 1));
  require(within(state.settings.fullScreen, 0, 1));
  require(std::isfinite(state.settings.beepMode));
  for (const ScoreEntry& entry : state.scoreTable) {
    require(within(entry.lesson, 0, kLessonCount));
    require(std::isfinite(entry.speed) && std::isfinite(entry.errors));
  }
}

// A date that came in without quotes may hold one, which no written field can.
bool writable(const ProgramState& state) {
  for (const ScoreEntry& entry : state.scoreTable)
    if (entry.date.find('"') != std::string::npos) return false;
  return true;
}

void readAndWriteBack(const std::string& bytes) {
  {
    std::ofstream out(kArchive, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  Program read;
  try {
    require(readUserArchive(read.state));
  } catch (const ConsoleError& failure) {
    require(failure.fileName == kArchive);
    require(failure.location == location::kReadingArchive);
    return;
  }
  require(!read.console.fileOpen());
  checkUsable(read.state);
  if (!writable(read.state)) return;

  writeUserArchive(read.state);
  // One program at a time holds an archive: the first gives it back before the second reads.
  read.state.archiveLock.reset();
  Program again;
  require(readUserArchive(again.state));
  require(again.state.scoreTable == read.state.scoreTable);
  require(again.state.settings == read.state.settings);
  require(again.state.lessonNumber == read.state.lessonNumber);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzFolder folder;
  InFolder inFolder(folder.path());
  readAndWriteBack(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
