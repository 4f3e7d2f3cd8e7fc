/*
 * Gathers a tally for each key byte from results a person can have typed, and turns the tallies
 * into figures and a ranked list of weak keys on request. Phrases and their wrong keys flow
 * through the add overloads into tallies_; allKeys, weakKeys and figuresOf only read it and build
 * fresh copies at each call.
 */
#include "pupil/weak_keys.h"

#include <algorithm>

#include "pupil/result_validity.h"

namespace quarvento {
namespace {

KeyFigures figuresFrom(unsigned char key, const KeyTally& tally) {
  KeyFigures figures;
  figures.key = static_cast<char>(key);
  figures.expected = tally.expected;
  figures.wrong = tally.wrong;
  for (const auto& [pressed, count] : tally.pressedInstead) figures.pressedInstead.push_back({pressed, count});
  // The map hands the pairs over in the order of the text pressed, and the stable sort keeps that
  // order among equal counts, so the same tally gives the same list.
  std::stable_sort(figures.pressedInstead.begin(), figures.pressedInstead.end(),
                   [](const Confusion& a, const Confusion& b) { return a.count > b.count; });
  return figures;
}

}  // namespace

bool countsAsPersonsResult(const HistoryEntry& entry) {
  return entry.valid && isHumanResult(static_cast<float>(entry.speed));
}

// With 2 wrong, 28 expected gives 3 / 30 = 0.1 and the key is weak; 29 expected gives 3 / 31,
// about 0.097, and it is not.
bool isWeakKey(const KeyFigures& figures) {
  return figures.expected >= kFewestExpected && figures.wrong >= kFewestWrong &&
         figures.smoothedRate() >= kWeakSmoothedRate;
}

void KeyRecord::add(const HistoryEntry& entry) {
  if (!countsAsPersonsResult(entry)) return;
  std::map<unsigned char, int> places;
  for (char c : entry.phrase) ++places[static_cast<unsigned char>(c)];
  for (const auto& [key, count] : places) tallies_[key].expected += count;
  std::map<unsigned char, int> wrongHere;
  for (const WrongKey& wrong : entry.wrongKeys) {
    if (wrong.expected.size() != 1) continue;
    auto key = static_cast<unsigned char>(wrong.expected[0]);
    auto place = places.find(key);
    if (place == places.end()) continue;  // not in the phrase as kept: nothing to weigh it by
    KeyTally& tally = tallies_[key];
    ++tally.pressedInstead[wrong.typed];
    // The cap holds within one phrase: with 'a' standing there twice and missed three times, wrong
    // grows by 2 while pressedInstead grows by 3.
    if (wrongHere[key] < place->second) {
      ++wrongHere[key];
      ++tally.wrong;
    }
  }
}

void KeyRecord::add(const std::vector<HistoryEntry>& entries) {
  for (const HistoryEntry& entry : entries) add(entry);
}

void KeyRecord::add(const KeyRecord& other) {
  for (const auto& [key, tally] : other.tallies_) {
    KeyTally& mine = tallies_[key];
    mine.expected += tally.expected;
    // The cap was applied as each result came in, so plain sums are enough here.
    mine.wrong += tally.wrong;
    for (const auto& [pressed, count] : tally.pressedInstead) mine.pressedInstead[pressed] += count;
  }
}

std::vector<KeyFigures> KeyRecord::allKeys() const {
  std::vector<KeyFigures> keys;
  for (const auto& [key, tally] : tallies_) keys.push_back(figuresFrom(key, tally));
  return keys;
}

std::vector<KeyFigures> KeyRecord::weakKeys() const {
  std::vector<KeyFigures> weak;
  for (const KeyFigures& figures : allKeys())
    if (isWeakKey(figures)) weak.push_back(figures);
  std::stable_sort(weak.begin(), weak.end(), [](const KeyFigures& a, const KeyFigures& b) {
    if (a.smoothedRate() != b.smoothedRate()) return a.smoothedRate() > b.smoothedRate();
    return a.wrong > b.wrong;
  });
  return weak;
}

KeyFigures KeyRecord::figuresOf(char key) const {
  auto found = tallies_.find(static_cast<unsigned char>(key));
  if (found == tallies_.end()) {
    KeyFigures none;
    none.key = key;
    return none;
  }
  return figuresFrom(found->first, found->second);
}

}  // namespace quarvento
