#include "userdata/pupil_history.h"

#include "console/text_file.h"
#include "userdata/user_archive.h"

namespace quarvento {
namespace {

// The rewrite replaces the file whole through a rename: a stop half-way leaves the old one.
void keepNewestLines(const std::string& historyName, std::size_t roomNeeded) {
  if (fileSize(historyName) + roomNeeded <= kHistoryLimitBytes) return;
  TextFile old = TextFile::open(TextFile::Mode::read, historyName);
  std::string kept(newestLines(old.readRest(), kHistoryKeptBytes));
  TextFile rewritten = TextFile::open(TextFile::Mode::write, historyName);
  // Whole lines only, written as they are; writeLine gives the last line end back.
  kept.erase(kept.rfind('\n') + 1);
  if (!kept.empty()) {
    kept.pop_back();
    if (!kept.empty() && kept.back() == '\r') kept.pop_back();
    rewritten.writeLine(kept);
  }
  rewritten.close();
}

}  // namespace

void appendToHistory(ProgramState& state, const HistoryEntry& entry) {
  // The one place where the history file is written: a lock shared with the archive
  // belongs around this whole step.
  std::string historyName = historyFileName(state.archiveFileName);
  std::string line = encodeHistoryLine(entry);
  try {
    keepNewestLines(historyName, line.size());
    appendToFile(historyName, line, state.archiveFileName);
  } catch (ConsoleError& failure) {
    failure.location = location::kWritingHistory;
    throw;
  }
}

}  // namespace quarvento
