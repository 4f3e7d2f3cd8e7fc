// A DSA pupil measured by the right keys out of all, from the history's lines of the mode.
#include "pupil/accuracy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pupil/history_format.h"

namespace quarvento {
namespace {

HistoryEntry inMode(std::string date, int length, int errors, int lesson = 5) {
  return HistoryEntry{.date = std::move(date), .time = "10:00:00", .lesson = lesson, .length = length,
                      .seconds = 30, .speed = 60, .errors = errors, .pupilName = "Ada", .wrongKeys = {},
                      .phrase = std::string(static_cast<std::size_t>(length), 'a'), .dsa = true};
}

// Read back from the file's bytes, as the program reads the history.
std::vector<HistoryEntry> asRead(const std::vector<HistoryEntry>& entries) {
  std::string bytes;
  for (const HistoryEntry& entry : entries) bytes += encodeHistoryLine(entry);
  return decodeHistory(bytes).entries;
}

std::vector<std::string> datesOf(const std::vector<HistoryEntry>& entries) {
  std::vector<std::string> dates;
  for (const HistoryEntry& entry : entries) dates.push_back(entry.date);
  return dates;
}

TEST(AccuracyTable, RanksByShareOfRightKeysThenMoreKeysThenLessonThenTheEarlier) {
  HistoryEntry plain = inMode("01/12/2026", 30, 0);
  plain.dsa = false;  // timed, outside the mode: never in this table
  HistoryEntry review = inMode("02/12/2026", 30, 0);
  review.review = true;
  HistoryEntry pasted = inMode("03/12/2026", 30, 0);
  pasted.valid = false;
  std::vector<HistoryEntry> history = asRead({
      plain, review, pasted,
      inMode("10/12/2026", 20, 0),      // 100%, 20 keys
      inMode("11/12/2026", 30, 0),      // 100%, 30 keys: above the shorter one
      inMode("12/12/2026", 19, 1),      // 95%
      inMode("13/12/2026", 38, 2),      // 95% too, more keys right: above
      inMode("14/12/2026", 38, 2, 9),   // the same at a later lesson: above again
      inMode("15/12/2026", 38, 2, 9),   // all equal: the earlier stays above
      inMode("16/12/2026", 30, 10),     // 75%
  });
  EXPECT_EQ(datesOf(bestByAccuracy(history, 10)),
            (std::vector<std::string>{"11/12/2026", "10/12/2026", "14/12/2026", "15/12/2026", "13/12/2026",
                                      "12/12/2026", "16/12/2026"}));
  EXPECT_EQ(datesOf(bestByAccuracy(history, 2)), (std::vector<std::string>{"11/12/2026", "10/12/2026"}));
}

TEST(AccuracyTable, APercentIsNeverRoundedToAllRightOrNoneRight) {
  struct Case {
    long right, all;
    int percent;
  } cases[] = {{19, 20, 95}, {30, 32, 94}, {349, 350, 99}, {1, 300, 1}, {0, 5, 0}, {0, 0, 100}, {7, 7, 100}};
  for (const Case& c : cases)
    EXPECT_EQ(rightKeysPercent({.right = c.right, .all = c.all}), c.percent) << c.right << " su " << c.all;
}

TEST(AccuracyProgress, CountsTheLastPhrasesOfTheModeReviewsIncluded) {
  std::vector<HistoryEntry> entries;
  for (int day = 1; day <= 12; ++day) entries.push_back(inMode(std::to_string(day + 10) + "/12/2026", 18, 2));
  entries[0].errors = 50;  // older than the last ten: left out
  entries[11].review = true;
  HistoryEntry timed = inMode("24/12/2026", 40, 0);
  timed.dsa = false;
  HistoryEntry pasted = inMode("24/12/2026", 40, 0);
  pasted.valid = false;
  entries.push_back(timed);
  entries.push_back(pasted);
  RecentAccuracy recent = recentAccuracy(asRead(entries));
  EXPECT_EQ(recent.phrases, 10);
  EXPECT_EQ(recent.keys.right, 180);
  EXPECT_EQ(recent.keys.all, 200);
  EXPECT_EQ(rightKeysPercent(recent.keys), 90);
  EXPECT_EQ(recentAccuracy(asRead({timed})).phrases, 0);
}

}  // namespace
}  // namespace quarvento
