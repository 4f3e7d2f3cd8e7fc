/*
 * Checks the history file kept beside a pupil's archive, from two sides. Some tests type whole
 * phrases through the exercise program and decode the line it leaves; others call the append
 * function directly with ready-made entries to reach file modes, half-written lines and the size
 * limit. All of them read the file back from the test's own directory, so they see what was really
 * stored.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "pupil/history_format.h"
#include "tests/exercise/exercise_fixture.h"
#include "userdata/pupil_history.h"

namespace quarvento {
namespace {

using testing::ExerciseProgram;
using testing::kEnter;

// Reads the file anew at each call, so a copy taken earlier stays as it was and can be compared
// with a later state.
std::string history(const ExerciseProgram& p) {
  return testing::readFileBytes(p.directory.path() / "Marta.sto");
}

// A plain entry for the tests that append directly. Fields not set here keep their defaults.
HistoryEntry someEntry() {
  HistoryEntry entry;
  entry.date = "23/12/2026";
  entry.time = "10:00:00";
  entry.lesson = 5;
  entry.phrase = "as";
  return entry;
}

// "las" typed with a wrong s and a wrong Shift-A on the way, in 1.5 seconds.
void typeWithTwoWrongKeys(ExerciseProgram& p) {
  // Timing starts with the first key, so of these waits only 0.5 s and 1 s count, 1.5 s in all.
  p.device.elapse(20);  // reading the phrase is not timed
  p.device.type("l");
  p.device.elapse(0.5);
  p.device.type("s");
  p.device.type("a");
  p.device.elapse(1);
  p.device.type("A");
  p.device.type("s");
  // Not part of the phrase, which is complete with the s before it; it is there for what follows
  // the phrase.
  p.device.type("f");
}

TEST(PupilHistory, EveryPhraseAddsOneLineWithTheWrongKeysAndThePhrase) {
  ExerciseProgram p;
  // 36000 seconds after midnight is 10:00:00. The typing ends 21.5 s later, and the entry carries
  // 10:00:21.
  p.device.setClock(36000);
  typeWithTwoWrongKeys(p);
  p.run("las");
  HistoryReading reading = decodeHistory(history(p));
  ASSERT_EQ(reading.entries.size(), 1u) << history(p);
  const HistoryEntry& entry = reading.entries[0];
  EXPECT_EQ(entry.date, "23/12/2026");
  EXPECT_EQ(entry.time, "10:00:21");
  EXPECT_EQ(entry.lesson, 5);
  EXPECT_EQ(entry.phrase, "las");
  EXPECT_EQ(entry.length, 3);
  EXPECT_NEAR(entry.seconds, 1.5, 0.01);
  // Three characters in 1.5 s are two a second, or 120 a minute. The two wrong keys do not lower
  // it.
  EXPECT_EQ(entry.speed, 120);
  EXPECT_EQ(entry.errors, 2);
  // Each pair holds the expected key first and the typed one second, in the order of the mistakes.
  EXPECT_EQ(entry.wrongKeys, (std::vector<WrongKey>{{"a", "s"}, {"s", "A"}}));
  EXPECT_TRUE(entry.enteredTable);
  EXPECT_TRUE(entry.valid);
  EXPECT_FALSE(entry.review);
  EXPECT_EQ(entry.pupilName, "Marta");

  // The next phrase goes after it; the archive keeps its 17 lines.
  typeWithTwoWrongKeys(p);
  p.run("las");
  EXPECT_EQ(decodeHistory(history(p)).entries.size(), 2u);
  std::string archive = p.archive();
  EXPECT_EQ(std::count(archive.begin(), archive.end(), '\n'), 17);
}

TEST(PupilHistory, APastedPhraseIsKeptButMarkedNotValid) {
  ExerciseProgram p;
  p.device.elapse(5);
  p.device.type("la sala e la fede");  // every key within one clock step
  p.device.type("f");
  p.run("la sala e la fede");
  HistoryReading reading = decodeHistory(history(p));
  ASSERT_EQ(reading.entries.size(), 1u);
  EXPECT_FALSE(reading.entries[0].valid);
  // The phrase has 17 characters, so a speed above 1500 a minute means it took less than 0.68 s.
  EXPECT_GT(reading.entries[0].speed, 1500);
}

TEST(PupilHistory, ANewHistoryTakesTheArchivesModeAndALineCutShortStaysApart) {
  ExerciseProgram p;
  // The archive and its mode must be there before the first append, since that call creates the
  // history and copies the mode.
  testing::writeFileBytes(p.directory.path() / "Marta.rec", "");
  ASSERT_EQ(::chmod((p.directory.path() / "Marta.rec").c_str(), 0640), 0);
  HistoryEntry entry = someEntry();
  appendToHistory(p.state.session.console.storage(), p.state.pupil.archiveFileName, entry);
  struct stat info {};
  ASSERT_EQ(::stat((p.directory.path() / "Marta.sto").c_str(), &info), 0);
  // The mask drops the file type bits that stat reports along with the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // A stop while appending left half a line: the next line starts on a line of its own.
  std::string whole = history(p);
  // The 20 bytes kept have no line end, so a plain append would glue the next entry to them and
  // lose both.
  testing::writeFileBytes(p.directory.path() / "Marta.sto", whole + whole.substr(0, 20));
  appendToHistory(p.state.session.console.storage(), p.state.pupil.archiveFileName, entry);
  HistoryReading reading = decodeHistory(history(p));
  EXPECT_EQ(reading.entries.size(), 2u);
  EXPECT_EQ(reading.damagedLines, 1);  // the half line, read as what it is
  EXPECT_TRUE(history(p).ends_with(whole));
}

TEST(PupilHistory, ALongHistoryKeepsItsNewestLinesWithinTheLimit) {
  ExerciseProgram p;
  HistoryEntry entry = someEntry();
  std::string lines;
  for (int i = 0; lines.size() < kHistoryLimitBytes; ++i) {
    // A different speed in each line makes the lines distinguishable, so the last check can tell
    // which of them were kept.
    entry.speed = i;
    lines += encodeHistoryLine(entry);
  }
  testing::writeFileBytes(p.directory.path() / "Marta.sto", lines);
  entry.speed = 99999;
  appendToHistory(p.state.session.console.storage(), p.state.pupil.archiveFileName, entry);
  std::string kept = history(p);
  EXPECT_LE(kept.size(), kHistoryKeptBytes + encodeHistoryLine(entry).size());
  // Guards against the opposite mistake, a cut that throws away nearly everything.
  EXPECT_GT(kept.size(), kHistoryKeptBytes / 2);
  HistoryReading reading = decodeHistory(kept);
  // No damaged line means that the cut fell on the start of a line.
  EXPECT_EQ(reading.damagedLines, 0);
  EXPECT_EQ(reading.entries.back().speed, 99999);
  // Without the new line, what remains must be the unchanged tail of the old file: the oldest
  // lines went, and the order is intact.
  EXPECT_TRUE(lines.ends_with(kept.substr(0, kept.size() - encodeHistoryLine(entry).size())));
}

}  // namespace
}  // namespace quarvento
