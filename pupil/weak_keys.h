#pragma once
// The keys a pupil gets wrong: from the history, for every key the phrases asked for, how
// often it was expected, how often it went wrong and what was pressed in its place.
//
// The rule for a weak key, one for the program and the register alike:
// - only results a person can have typed count (the valid flag and the speed bound);
// - a key is expected once for every time it stands in a phrase typed;
// - a key goes wrong at most once for each time it was expected in a phrase, however many
//   keys were pressed before the right one, so that its rate is a share of its places;
// - a key is weak once it was expected at least kFewestExpected times, went wrong at least
//   kFewestWrong times and its smoothed rate (wrong + 1) / (expected + 2) reaches
//   kWeakSmoothedRate: a key seen a few times says little, and the smoothing ranks 8 wrong
//   in 10 above 1 wrong in 1;
// - weak keys are ranked by the smoothed rate, then by how often they went wrong.

#include <map>
#include <string>
#include <vector>

#include "pupil/history_format.h"

namespace quarvento {

inline constexpr int kFewestExpected = 5;
inline constexpr int kFewestWrong = 2;
inline constexpr double kWeakSmoothedRate = 0.1;

struct KeyTally {
  int expected = 0;
  int wrong = 0;
  std::map<std::string, int> pressedInstead;  // the key as read, times pressed
};

struct Confusion {
  std::string pressed;  // code page 437, two characters for a function key
  int count = 0;
  bool operator==(const Confusion&) const = default;
};

struct KeyFigures {
  char key = 0;  // code page 437; the Enter is '\r'
  int expected = 0;
  int wrong = 0;
  std::vector<Confusion> pressedInstead;  // most often first
  double rate() const { return expected > 0 ? static_cast<double>(wrong) / expected : 0; }
  double smoothedRate() const { return (wrong + 1.0) / (expected + 2.0); }
};

// The tallies of the keys of many results, the pupil's or a whole class's.
class KeyRecord {
 public:
  // A result not a person's is left out.
  void add(const HistoryEntry& entry);
  void add(const std::vector<HistoryEntry>& entries);
  void add(const KeyRecord& other);

  // Every key expected at least once, by key.
  std::vector<KeyFigures> allKeys() const;
  // The keys the rule finds weak, weakest first.
  std::vector<KeyFigures> weakKeys() const;
  // The tally of one key (zero when never expected).
  KeyFigures figuresOf(char key) const;
  bool empty() const { return tallies_.empty(); }

 private:
  std::map<unsigned char, KeyTally> tallies_;
};

bool countsAsPersonsResult(const HistoryEntry& entry);
bool isWeakKey(const KeyFigures& figures);

}  // namespace quarvento
