#include "userdata/pupil_history.h"

#include "session/failure_location.h"

namespace quarvento {
namespace {

// Far past the limit a history can only have grown from outside, or over many sessions
// without room to trim it: the pupil is told that its oldest lines went.
constexpr std::size_t kOversizeBytes = 4 * kHistoryLimitBytes;
// The longest line the program writes, with room to spare: its phrase, its name and every
// wrong key kept, each byte perhaps written as %XX.
constexpr std::size_t kLongestLineBytes = 8 * 1024;

// Past the limit the file is replaced whole by its newest lines: a stop half-way leaves
// the old one. Without room for the copy the history stays as it is, a little longer.
bool keepNewestLines(Storage& storage, const std::string& historyName) {
  try {
    storage.replaceWhole(historyName, storage.readNewestLines(historyName, kHistoryKeptBytes));
    return true;
  } catch (const ConsoleError&) {
    return false;
  }
}

}  // namespace

HistoryWrite appendToHistory(Storage& storage, const std::string& archiveFileName,
                             const HistoryEntry& entry) {
  // The one place where the history is written. The session holds the archive's lock
  // (archive_access.h) from the name to the exit, so the history is written under it too.
  std::string historyName = historyFileName(archiveFileName);
  std::size_t size = 0;
  try {
    size = storage.append(historyName, encodeHistoryLine(entry), archiveFileName);
  } catch (const ConsoleError&) {
    // A folder where no file can be made, a full disk, a size limit: the append took
    // nothing, and the archive still keeps the result.
    return HistoryWrite::notKept;
  }
  if (size > kHistoryLimitBytes && keepNewestLines(storage, historyName) && size > kOversizeBytes)
    return HistoryWrite::trimmedOversize;
  return HistoryWrite::kept;
}

std::vector<HistoryEntry> readPupilHistory(Storage& storage, const std::string& archiveFileName) {
  std::string historyName = historyFileName(archiveFileName);
  try {
    if (!storage.exists(historyName)) return {};
    return decodeHistory(storage.readNewestLines(historyName, kHistoryLimitBytes)).entries;
  } catch (ConsoleError& failure) {
    failure.location = location::kReadingHistory;
    throw;
  }
}

namespace {

std::vector<HistoryEntry> entriesOfNewest(Storage& storage, const std::string& archiveFileName, std::size_t bytes) {
  try {
    std::string historyName = historyFileName(archiveFileName);
    if (!storage.exists(historyName)) return {};
    return decodeHistory(storage.readNewestLines(historyName, bytes)).entries;
  } catch (const ConsoleError&) {
    return {};
  }
}

}  // namespace

std::vector<HistoryEntry> newestHistoryEntries(Storage& storage, const std::string& archiveFileName,
                                               std::size_t mostBytes) {
  return entriesOfNewest(storage, archiveFileName, mostBytes);
}

std::optional<HistoryEntry> lastHistoryEntry(Storage& storage, const std::string& archiveFileName) {
  std::vector<HistoryEntry> entries = entriesOfNewest(storage, archiveFileName, kLongestLineBytes);
  if (entries.empty()) return std::nullopt;
  return entries.back();
}

}  // namespace quarvento
