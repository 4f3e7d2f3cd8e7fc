/*
 * Checks mergeArchives, which combines two archives that both grew from the same base. archiveWith
 * builds the inputs and the expected outcome through the program's own encoder, so results are
 * compared byte for byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pupil/archive_format.h"
#include "pupil/archive_merge.h"

namespace quarvento {
namespace {

struct Result {
  float speed;
  const char* date;
  float errors;
  std::int16_t lesson;
};

// Rows are copied in the order given, without sorting, so callers list results fastest first, as
// the merged table has them. Rows not given stay as startNewArchive left them.
std::string archiveWith(const std::vector<Result>& results, std::int16_t lesson = 1,
                        BeepMode beepMode = BeepMode::wrongKeysOnly) {
  PupilRecord pupil;
  startNewArchive(pupil);
  for (std::size_t row = 0; row < results.size(); ++row)
    pupil.scoreTable[row] = {results[row].speed, results[row].date, results[row].errors, results[row].lesson};
  pupil.lessonNumber = lesson;
  pupil.settings.beepMode = beepMode;
  std::string bytes;
  for (const std::string& line : encodeArchive(pupil)) bytes += line + "\r\n";
  return bytes;
}

TEST(ArchiveMerge, EachSidesNewResultsAndChangesAreKept) {
  // The browser added 120 and changed nothing else; a terminal meanwhile added 150 and moved
  // to lesson 3: the file gets both results and lesson 3.
  std::string base = archiveWith({{100, "01/12/2026", 2, 1}});
  // The 100 is in the base and on both sides, so it must come out once; only 120 and 150 are new.
  std::string ours = archiveWith({{120, "02/12/2026", 1, 1}, {100, "01/12/2026", 2, 1}});
  std::string theirs = archiveWith({{150, "02/12/2026", 0, 1}, {100, "01/12/2026", 2, 1}}, 3);
  EXPECT_EQ(mergeArchives(base, ours, theirs),
            archiveWith({{150, "02/12/2026", 0, 1}, {120, "02/12/2026", 1, 1}, {100, "01/12/2026", 2, 1}}, 3));
  // Our own change of a setting wins over what the other left.
  std::string oursChanged = archiveWith({{100, "01/12/2026", 2, 1}}, 1, BeepMode::off);
  EXPECT_EQ(mergeArchives(base, oursChanged, theirs),
            archiveWith({{150, "02/12/2026", 0, 1}, {100, "01/12/2026", 2, 1}}, 3, BeepMode::off));
}

TEST(ArchiveMerge, AFullTableKeepsTheTenFastestAndARepeatedResultCountsTwice) {
  std::vector<Result> ten;
  for (int i = 0; i < 10; ++i) ten.push_back({static_cast<float>(200 - 10 * i), "01/12/2026", 0, 1});
  // The base runs from 200 down to 110. Two equal results of 205 push 120 and 110 out of our
  // table, and though the other side still holds those two, the merge must not bring them back.
  // Both 205s stay, so equal results are counted, not collapsed.
  std::vector<Result> withTwoNew = {{205, "03/12/2026", 0, 2}, {205, "03/12/2026", 0, 2}};
  withTwoNew.insert(withTwoNew.end(), ten.begin(), ten.begin() + 8);
  std::vector<Result> expected = {{205, "03/12/2026", 0, 2}, {205, "03/12/2026", 0, 2}};
  expected.insert(expected.end(), ten.begin(), ten.begin() + 8);
  EXPECT_EQ(mergeArchives(archiveWith(ten), archiveWith(withTwoNew), archiveWith(ten)), archiveWith(expected));
}

// Each broken text, from empty to a single line, is tried as the other side's file and as the
// base; either way no merged archive comes back.
TEST(ArchiveMerge, NothingIsMergedIntoAFileThatIsNotAWholeArchive) {
  std::string whole = archiveWith({});
  for (std::string broken : {std::string(), std::string("0,\"        \",0,0\r\n"), std::string("rotto\r\n")}) {
    EXPECT_FALSE(mergeArchives(whole, whole, broken)) << broken;
    EXPECT_FALSE(mergeArchives(broken, whole, whole)) << broken;
  }
}

}  // namespace
}  // namespace quarvento
