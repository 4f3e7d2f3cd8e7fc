#include "userdata/pupil_history.h"

#include "session/failure_location.h"

namespace quarvento {
namespace {

// Past the limit the file is replaced whole by its newest lines: a stop half-way leaves
// the old one.
void keepNewestLines(Storage& storage, const std::string& historyName) {
  std::string bytes = storage.readWhole(historyName);
  storage.replaceWhole(historyName, newestLines(bytes, kHistoryKeptBytes));
}

}  // namespace

void appendToHistory(ProgramState& state, const HistoryEntry& entry) {
  // The one place where the history is written. The session holds the archive's lock
  // (archive_access.h) from the name to the exit, so the history is written under it too.
  Storage& storage = state.console.storage();
  std::string historyName = historyFileName(state.archiveFileName);
  // A folder where no file can be made may still hold an archive written in place: the
  // pupil works there, keeping the archive without a history.
  if (!storage.exists(historyName) && !storage.canReplace(historyName)) return;
  try {
    std::size_t size = storage.append(historyName, encodeHistoryLine(entry), state.archiveFileName);
    if (size > kHistoryLimitBytes) keepNewestLines(storage, historyName);
  } catch (ConsoleError& failure) {
    failure.location = location::kWritingHistory;
    throw;
  }
}

std::vector<HistoryEntry> readPupilHistory(ProgramState& state) {
  Storage& storage = state.console.storage();
  std::string historyName = historyFileName(state.archiveFileName);
  try {
    if (!storage.exists(historyName)) return {};
    return decodeHistory(storage.readWhole(historyName)).entries;
  } catch (ConsoleError& failure) {
    failure.location = location::kReadingHistory;
    throw;
  }
}

}  // namespace quarvento
