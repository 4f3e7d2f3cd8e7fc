/*
 * Checks how typing history is turned into per-key figures and which keys are then called weak.
 * Entries are built by typed, mostly sent through the history encoder and decoder, and added to a
 * KeyRecord, which is asked for the figures of one key or for its weak keys. A key's expected
 * count is the number of places it holds in the phrases, and wrong is the number of those places
 * that were missed. The rule needs enough places, enough misses and a high enough smoothed rate,
 * so the cases sit close to those limits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pupil/history_format.h"
#include "pupil/weak_keys.h"

namespace quarvento {
namespace {

// One byte per accented letter, as in DOS code pages 437 and 850. Written as escapes they do not
// depend on the encoding of the source, and a phrase's size stays its number of characters.
constexpr char kGraveE = '\x8A', kAcuteE = '\x82', kGraveO = '\x95';

// The initialisers run in order, so length and errors are read from phrase and wrong before those
// two are moved from.
HistoryEntry typed(std::string phrase, std::vector<WrongKey> wrong, int speed = 120) {
  HistoryEntry entry{.date = "21/12/2026", .time = "10:00:00", .lesson = 21,
                     .length = static_cast<int>(phrase.size()), .seconds = 10, .speed = speed,
                     .errors = static_cast<int>(wrong.size()), .pupilName = "Ada",
                     .wrongKeys = std::move(wrong), .phrase = std::move(phrase)};
  return entry;
}

// The history as the file holds it, read back as the program and the register read it.
std::vector<HistoryEntry> fixtureHistory(const std::vector<HistoryEntry>& entries) {
  std::string bytes;
  for (const HistoryEntry& entry : entries) bytes += encodeHistoryLine(entry);
  HistoryReading reading = decodeHistory(bytes);
  // A line lost in decoding would lower the counts without a word and make the later figures
  // misleading.
  EXPECT_EQ(reading.damagedLines, 0);
  return reading.entries;
}

// Ten phrases with one è each, eight of them missed (six for é, two for e); "s" twice, both
// missed; ò three times in "può" typed as o three times; plenty of right "a".
std::vector<HistoryEntry> mixedHistory() {
  std::vector<HistoryEntry> entries;
  // Phrases 0 to 5 miss è with é, 6 and 7 with e, and 8 and 9 are right: 8 wrong in 10 places.
  for (int i = 0; i < 10; ++i) {
    std::vector<WrongKey> wrong;
    if (i < 6) wrong.push_back({std::string(1, kGraveE), std::string(1, kAcuteE)});
    else if (i < 8) wrong.push_back({std::string(1, kGraveE), "e"});
    entries.push_back(typed(std::string("la cara ") + kGraveE + " bella", wrong));
  }
  entries.push_back(typed("sa", {{"s", "d"}}));
  entries.push_back(typed("as", {{"s", "d"}}));
  for (int i = 0; i < 3; ++i) entries.push_back(typed(std::string("pu") + kGraveO + " dare", {{std::string(1, kGraveO), "o"}}));
  entries.push_back(typed(std::string("pu") + kGraveO + " dare", {}));
  entries.push_back(typed(std::string("pu") + kGraveO + " dare", {}));
  return fixtureHistory(entries);
}

TEST(WeakKeys, AKeyMissedEightTimesInTenIsTheWeakestAndItsConfusionsAreFound) {
  KeyRecord record;
  record.add(mixedHistory());
  std::vector<KeyFigures> weak = record.weakKeys();
  ASSERT_GE(weak.size(), 1u);
  // The worst comes first: è at 8 of 10, then ò at 3 of 5. The s missed 2 times in 2 has the
  // highest plain rate but too few places to appear.
  EXPECT_EQ(weak[0].key, kGraveE);
  EXPECT_EQ(weak[0].expected, 10);
  EXPECT_EQ(weak[0].wrong, 8);
  EXPECT_DOUBLE_EQ(weak[0].rate(), 0.8);
  // The keys pressed instead are ordered from the most frequent down.
  EXPECT_EQ(weak[0].pressedInstead,
            (std::vector<Confusion>{{std::string(1, kAcuteE), 6}, {"e", 2}}));
  ASSERT_EQ(weak.size(), 2u);
  EXPECT_EQ(weak[1].key, kGraveO);
  EXPECT_EQ(weak[1].expected, 5);
  EXPECT_EQ(weak[1].wrong, 3);
  EXPECT_EQ(weak[1].pressedInstead, (std::vector<Confusion>{{"o", 3}}));
}

TEST(WeakKeys, AKeySeenTwiceIsNotWeakThoughMissedBothTimes) {
  KeyRecord record;
  record.add(mixedHistory());
  KeyFigures s = record.figuresOf('s');
  EXPECT_EQ(s.expected, 2);
  EXPECT_EQ(s.wrong, 2);
  for (const KeyFigures& weak : record.weakKeys()) EXPECT_NE(weak.key, 's');
}

TEST(WeakKeys, RareSlipsInManyPlacesAreNotWeak) {
  std::vector<HistoryEntry> entries;
  for (int i = 0; i < 50; ++i) entries.push_back(typed("asdf", i < 2 ? std::vector<WrongKey>{{"a", "q"}} : std::vector<WrongKey>{}));
  KeyRecord record;
  record.add(fixtureHistory(entries));
  // Two misses in 50 places give (2 + 1) / (50 + 2), about 0.058, below the 0.1 asked for.
  EXPECT_EQ(record.figuresOf('a').wrong, 2);
  EXPECT_TRUE(record.weakKeys().empty());
}

// Each edge of the rule from both sides, the key's places typed as phrases of the history:
// expected at least 5 times, wrong at least 2, (wrong + 1) / (expected + 2) at least 0.1.
TEST(WeakKeys, TheRuleHoldsAtEachOfItsEdges) {
  // With 2 wrong the rate is 3/30 = 0.1 at 28 places, just weak, and 3/31 at 29, just not. With 3
  // wrong the same edge is 4/40 against 4/41, and at 100 places it lies between 10/102 and 11/102.
  const struct {
    int expected, wrong;
    bool weak;
  } cases[] = {
      {4, 2, false}, {5, 2, true},  {5, 1, false}, {6, 2, true},
      {28, 2, true}, {29, 2, false}, {38, 3, true}, {39, 3, false},
      {100, 10, true}, {100, 9, false}, {5, 5, true},
  };
  for (const auto& c : cases) {
    std::vector<HistoryEntry> entries;
    // "xy" holds x once, so the number of phrases is the number of places, and the first c.wrong
    // of them are missed.
    for (int place = 0; place < c.expected; ++place)
      entries.push_back(typed("xy", place < c.wrong ? std::vector<WrongKey>{{"x", "c"}} : std::vector<WrongKey>{}));
    KeyRecord record;
    record.add(fixtureHistory(entries));
    KeyFigures x = record.figuresOf('x');
    ASSERT_EQ(x.expected, c.expected);
    ASSERT_EQ(x.wrong, c.wrong);
    EXPECT_EQ(isWeakKey(x), c.weak) << c.wrong << " wrong in " << c.expected;
    std::vector<KeyFigures> weak = record.weakKeys();
    // weakKeys must agree with isWeakKey applied to the figures; y is never missed and so cannot
    // enter the list.
    EXPECT_EQ(weak.size() == 1 && weak[0].key == 'x', c.weak) << c.wrong << " wrong in " << c.expected;
  }
}

TEST(WeakKeys, PressesBeforeTheRightKeyCountOnceForThePlaceAndResultsNoPersonTypedAreLeftOut) {
  std::vector<HistoryEntry> entries;
  // Guided typing: three presses before the right è, in a phrase holding it once.
  for (int i = 0; i < 5; ++i)
    entries.push_back(typed(std::string("c") + kGraveE, {{std::string(1, kGraveE), "e"},
                                                          {std::string(1, kGraveE), "e"},
                                                          {std::string(1, kGraveE), "'"}}));
  // One result is left out for its impossible speed though marked valid, the other for its mark
  // though its speed is ordinary. Had they counted, there would be 7 places and an x among the
  // confusions.
  HistoryEntry pasted = typed(std::string("c") + kGraveE, {{std::string(1, kGraveE), "x"}}, 5000);
  HistoryEntry markedInvalid = typed(std::string("c") + kGraveE, {{std::string(1, kGraveE), "x"}});
  markedInvalid.valid = false;
  entries.push_back(pasted);
  entries.push_back(markedInvalid);
  KeyRecord record;
  record.add(fixtureHistory(entries));
  KeyFigures e = record.figuresOf(kGraveE);
  EXPECT_EQ(e.expected, 5);
  // Five places were missed, not fifteen, but the confusions count each press: two e and one
  // apostrophe in each of five phrases.
  EXPECT_EQ(e.wrong, 5);
  EXPECT_EQ(e.pressedInstead, (std::vector<Confusion>{{"e", 10}, {"'", 5}}));
}

TEST(WeakKeys, AClassAddsItsPupilsUp) {
  KeyRecord ada, bruno;
  std::string phrase = std::string("perch") + kAcuteE + " no";
  for (int i = 0; i < 3; ++i) ada.add(typed(phrase, {{std::string(1, kAcuteE), std::string(1, kGraveE)}}));
  for (int i = 0; i < 3; ++i) bruno.add(typed(phrase, {}));
  EXPECT_TRUE(ada.weakKeys().empty());  // three places are too few
  // Adding records sums places and misses, so the class has 3 wrong in 6 and a rate of 4/8, enough
  // to be weak even though neither pupil alone has the five places needed.
  KeyRecord classRecord;
  classRecord.add(ada);
  classRecord.add(bruno);
  ASSERT_EQ(classRecord.weakKeys().size(), 1u);
  EXPECT_EQ(classRecord.weakKeys()[0].key, kAcuteE);
  EXPECT_EQ(classRecord.weakKeys()[0].expected, 6);
  EXPECT_EQ(classRecord.weakKeys()[0].wrong, 3);
}

}  // namespace
}  // namespace quarvento
