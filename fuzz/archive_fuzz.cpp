// Any archive content is read into values the program can use, or refused as a console
// failure that names the archive; what a read accepts is written and read back unchanged.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "session/program_state.h"
#include "tests/support/headless_device.h"
#include "tests/support/memory_storage.h"
#include "userdata/user_archive.h"

namespace {

using namespace quarvento;

constexpr const char* kArchive = "Fuzz.rec";

// The archive is kept in memory: every input is read and written at the speed of the code.
struct Program {
  explicit Program(Storage& files)
      : console(device, device, files), state(console, Variant::standard) {
    state.pupil.pupilName = "Fuzz";
    state.pupil.archiveFileName = kArchive;
    state.pupil.lessonNumber = 1;
    state.pupil.settings.colourMonitor = true;
    state.pupil.settings.fullScreen = true;
  }
  HeadlessDevice device;
  Console console;
  ProgramState state;
};

void require(bool condition) {
  if (!condition) std::abort();
}

bool within(int value, int low, int high) { return value >= low && value <= high; }

// What the screens rely on: lessons index tables, speeds and errors are printed as numbers.
// (The settings are typed: any value they hold is one the screens know.)
void checkUsable(const ProgramState& state) {
  require(within(state.pupil.lessonNumber, 1, kLessonCount));
  for (const ScoreEntry& entry : state.pupil.scoreTable) {
    require(within(entry.lesson, 0, kLessonCount));
    require(std::isfinite(entry.speed) && std::isfinite(entry.errors));
  }
}

// A date that came in without quotes may hold one, which no written field can.
bool writable(const ProgramState& state) {
  for (const ScoreEntry& entry : state.pupil.scoreTable)
    if (entry.date.find('"') != std::string::npos) return false;
  return true;
}

void readAndWriteBack(const std::string& bytes) {
  MemoryStorage files;
  files.put(kArchive, bytes);
  Program read(files);
  try {
    require(readUserArchive(read.state));
  } catch (const ConsoleError& failure) {
    require(failure.fileName == kArchive);
    require(failure.location == location::kReadingArchive);
    return;
  }
  checkUsable(read.state);
  if (!writable(read.state)) return;

  writeUserArchive(read.state.session.console.storage(), read.state.pupil);
  // One program at a time holds an archive: the first gives it back before the second reads.
  read.state.session.archiveLock.reset();
  Program again(files);
  require(readUserArchive(again.state));
  require(again.state.pupil.scoreTable == read.state.pupil.scoreTable);
  require(again.state.pupil.settings == read.state.pupil.settings);
  require(again.state.pupil.lessonNumber == read.state.pupil.lessonNumber);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  readAndWriteBack(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
