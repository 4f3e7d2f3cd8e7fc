/*
 * Lays the local change to an archive over the file another program left. The three byte strings
 * are decoded, the other side's record becomes the starting point, and the local results and
 * changed settings are worked out against the common base and put in. The outcome is encoded again
 * as whole file bytes; nothing is read from or written to disk here.
 */
#include "pupil/archive_merge.h"

#include <algorithm>
#include <vector>

#include "pupil/archive_format.h"

namespace quarvento {
namespace {

// A file ending right after a score row decodes without a fault, but its settings would be those
// of the blank record passed in, and the merge would take them for real ones.
std::optional<PupilRecord> wholeArchive(std::string_view bytes) {
  ArchiveReading reading = decodeArchive(bytes, PupilRecord{});
  if (reading.fault || !reading.hasSettings) return std::nullopt;
  return reading.pupil;
}

// The rows of `ours` that `base` does not hold, each as often as it is new.
std::vector<ScoreEntry> newResults(const ScoreTable& base, const ScoreTable& ours) {
  // Each base row cancels one equal row only: with one X in the base and two in ours, the first X
  // uses it up and the second counts as new.
  std::vector<ScoreEntry> unmatched(base.begin(), base.end());
  std::vector<ScoreEntry> added;
  for (const ScoreEntry& entry : ours) {
    // Speed 0 marks an unfilled row of the table.
    if (entry.speed == 0) continue;
    auto same = std::find(unmatched.begin(), unmatched.end(), entry);
    if (same != unmatched.end())
      unmatched.erase(same);
    else
      added.push_back(entry);
  }
  return added;
}

template <typename Value>
Value changedOrTheirs(const Value& base, const Value& ours, const Value& theirs) {
  // When both sides changed the value, ours wins.
  return ours != base ? ours : theirs;
}

}  // namespace

std::optional<std::string> mergeArchives(std::string_view baseBytes, std::string_view oursBytes,
                                         std::string_view theirsBytes) {
  std::optional<PupilRecord> base = wholeArchive(baseBytes);
  std::optional<PupilRecord> ours = wholeArchive(oursBytes);
  std::optional<PupilRecord> theirs = wholeArchive(theirsBytes);
  if (!base || !ours || !theirs) return std::nullopt;

  PupilRecord merged = *theirs;
  std::vector<ScoreEntry> rows(theirs->scoreTable.begin(), theirs->scoreTable.end());
  for (const ScoreEntry& entry : newResults(base->scoreTable, ours->scoreTable)) rows.push_back(entry);
  // As the program sorts its table: fastest first, equal speeds in the order they came.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ScoreEntry& a, const ScoreEntry& b) { return a.speed > b.speed; });
  // Theirs alone brings ten rows, so there are always kScoreRows to copy; slower ones beyond them
  // drop out.
  std::copy_n(rows.begin(), kScoreRows, merged.scoreTable.begin());

  merged.lessonNumber = changedOrTheirs(base->lessonNumber, ours->lessonNumber, theirs->lessonNumber);
  const Settings& b = base->settings;
  const Settings& o = ours->settings;
  const Settings& t = theirs->settings;
  Settings& m = merged.settings;
  m.colourMonitor = changedOrTheirs(b.colourMonitor, o.colourMonitor, t.colourMonitor);
  m.fullScreen = changedOrTheirs(b.fullScreen, o.fullScreen, t.fullScreen);
  m.beepMode = changedOrTheirs(b.beepMode, o.beepMode, t.beepMode);
  m.musicAfterScores = changedOrTheirs(b.musicAfterScores, o.musicAfterScores, t.musicAfterScores);
  m.scoreSignals = changedOrTheirs(b.scoreSignals, o.scoreSignals, t.scoreSignals);
  m.keyBlink = changedOrTheirs(b.keyBlink, o.keyBlink, t.keyBlink);

  std::string bytes;
  for (const std::string& line : encodeArchive(merged)) bytes += line + "\r\n";
  return bytes;
}

}  // namespace quarvento
