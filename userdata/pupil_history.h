#pragma once
// The pupil's history beside the archive: one line added after every phrase exercise.

#include "session/program_state.h"
#include "pupil/history_format.h"

namespace quarvento {

// What became of a line added to the history.
enum class HistoryWrite {
  kept,
  notKept,          // the folder or the disk took no line: the pupil works on without it
  trimmedOversize,  // kept; a history grown far past its limit kept only its newest lines
};

// Adds the entry as one line of the history file named after archiveFileName; a history
// past its limit then keeps only its newest lines, or, without room for them, stays longer
// until the next line tries again. Never ends the session: it tells what became of the line.
// Touches the files only, never the screen.
HistoryWrite appendToHistory(Storage& storage, const std::string& archiveFileName,
                             const HistoryEntry& entry);

// The entries of the pupil's history, oldest first: none when there is no history yet;
// lines that cannot be read are left out, and of a history grown past its limit only the
// newest lines are read. Failures reach the failure path.
std::vector<HistoryEntry> readPupilHistory(Storage& storage, const std::string& archiveFileName);

// The entries of the newest part of the history (some hundreds of lines, or up to
// mostBytes), oldest first, for a figure of the last phrases: none where there is no history
// or it cannot be read (the figure is then left out).
inline constexpr std::size_t kRecentHistoryBytes = 64 * 1024;
std::vector<HistoryEntry> newestHistoryEntries(Storage& storage, const std::string& archiveFileName,
                                               std::size_t mostBytes = kRecentHistoryBytes);

// The history's last entry, when there is a history with one that can be read.
std::optional<HistoryEntry> lastHistoryEntry(Storage& storage, const std::string& archiveFileName);

}  // namespace quarvento
