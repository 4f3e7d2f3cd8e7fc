/*
 * Measures typing by the share of right keys instead of by time. keysTyped reduces a history entry
 * to two counts, and the percentage, the ranking and the recent tally are all worked out from
 * these.
 */
#include "pupil/accuracy.h"

#include <algorithm>
#include <cmath>

#include "pupil/weak_keys.h"

namespace quarvento {

KeysTyped& KeysTyped::operator+=(const KeysTyped& other) {
  right += other.right;
  all += other.all;
  return *this;
}

// A length of 40 with 3 errors gives 40 right out of 43, shown as 93 percent. Negative numbers in
// an entry count as 0.
KeysTyped keysTyped(const HistoryEntry& entry) {
  long right = std::max(0, entry.length);
  return {.right = right, .all = right + std::max(0, entry.errors)};
}

int rightKeysPercent(const KeysTyped& keys) {
  if (keys.all <= 0) return 100;
  int percent = static_cast<int>(std::lround(100.0 * static_cast<double>(keys.right) / static_cast<double>(keys.all)));
  // 299 right of 300 would round to 100 and is held at 99; 1 of 300 would round to 0 and is raised
  // to 1.
  if (keys.right < keys.all) percent = std::min(percent, 99);
  if (keys.right > 0) percent = std::max(percent, 1);
  return percent;
}

bool countsForAccuracyTable(const HistoryEntry& entry) {
  return entry.dsa && !entry.review && countsAsPersonsResult(entry) && keysTyped(entry).all > 0;
}

bool ranksAbove(const HistoryEntry& entry, const HistoryEntry& other) {
  // 40 of 43 against 20 of 21 compares 40 × 21 = 840 with 20 × 43 = 860, so the second ranks
  // above. Both totals must be above 0, which countsForAccuracyTable ensures.
  KeysTyped a = keysTyped(entry), b = keysTyped(other);
  // Shares compared as whole numbers: right/all against right'/all'.
  long long left = static_cast<long long>(a.right) * b.all, rightSide = static_cast<long long>(b.right) * a.all;
  if (left != rightSide) return left > rightSide;
  if (a.right != b.right) return a.right > b.right;
  return entry.lesson > other.lesson;
}

std::vector<HistoryEntry> bestByAccuracy(const std::vector<HistoryEntry>& history, std::size_t most) {
  std::vector<HistoryEntry> best;
  for (const HistoryEntry& entry : history)
    if (countsForAccuracyTable(entry)) best.push_back(entry);
  std::stable_sort(best.begin(), best.end(), ranksAbove);
  if (best.size() > most) best.resize(most);
  return best;
}

RecentAccuracy recentAccuracy(const std::vector<HistoryEntry>& history, int most) {
  RecentAccuracy recent;
  // Goes from the end of the history backwards; skipped entries do not use up the count.
  for (auto entry = history.rbegin(); entry != history.rend() && recent.phrases < most; ++entry) {
    if (!entry->dsa || !countsAsPersonsResult(*entry) || keysTyped(*entry).all == 0) continue;
    ++recent.phrases;
    recent.keys += keysTyped(*entry);
  }
  return recent;
}

}  // namespace quarvento
