#pragma once
// How a pupil of the DSA mode is measured, never by a clock: the right keys out of all the
// keys typed. A phrase's every character is one right key, each wrong key one key more.
// The pupil's table of the best and the progress come from the history's lines of the mode
// (pupil/history_format.h): no file of its own, so the archive's table keeps measuring
// speed for every other reader.

#include <cstddef>
#include <vector>

#include "pupil/history_format.h"

namespace quarvento {

struct KeysTyped {
  long right = 0;
  long all = 0;
  KeysTyped& operator+=(const KeysTyped& other);
};

KeysTyped keysTyped(const HistoryEntry& entry);

// The whole percent of right keys, 100 for none typed; never 100 with a key wrong, nor 0
// with one right, whatever the rounding.
int rightKeysPercent(const KeysTyped& keys);

// A result of the mode that counts: typed in the mode, by a person (not pasted), not a
// review phrase (which drills the weak keys on purpose).
bool countsForAccuracyTable(const HistoryEntry& entry);

// The table's order: the larger share of right keys first; on an equal share, the more keys
// typed right (a longer phrase), then the later lesson; what stays equal keeps the order of
// the history, the earlier first, as the table of speeds keeps an older result above.
bool ranksAbove(const HistoryEntry& entry, const HistoryEntry& other);

// The pupil's best results of the mode, at most `most`, best first.
std::vector<HistoryEntry> bestByAccuracy(const std::vector<HistoryEntry>& history,
                                         std::size_t most);

// The accuracy of the last phrases typed in the mode (review phrases too, by a person).
struct RecentAccuracy {
  int phrases = 0;
  KeysTyped keys;
};
inline constexpr int kRecentPhrases = 10;
RecentAccuracy recentAccuracy(const std::vector<HistoryEntry>& history, int most = kRecentPhrases);

}  // namespace quarvento
