/*
 * Checks the choice of phrases that practise given keys. phrasesUpToLesson gathers the phrases of
 * earlier lessons and puts the current lesson's last, and chooseReviewPhrases picks a number of
 * them by the keys they hold. Two tests give the chooser literal phrases, and the last runs both
 * steps in that order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/review_phrases.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

constexpr char kGraveE = '\x8A', kGraveO = '\x95';
// Strings, because adding a char to a literal would move its pointer instead of joining text.
const std::string e(1, kGraveE), o(1, kGraveO);

TEST(ReviewPhrases, TheKeysTakeTurnsEachWithThePhraseHoldingItMostOften) {
  std::vector<std::string> phrases = {"leo va al mare", "il t" + e + " " + e + " caldo",
                                      "pu" + o + " dare", "la mela " + e + " rossa",
                                      "far" + o + " e andr" + o};
  // è takes phrase 1 and ò takes phrase 4, which hold them twice; then è takes 3 and ò takes 2.
  // Phrase 0 holds neither and is left out.
  std::vector<std::string> chosen = chooseReviewPhrases(phrases, e + o, 4);
  EXPECT_EQ(chosen, (std::vector<std::string>{phrases[1], phrases[4], phrases[3], phrases[2]}));
}

TEST(ReviewPhrases, FewPhrasesComeRoundAgainAndNoneHoldingTheKeysGivesNone) {
  std::vector<std::string> phrases = {"leo va al mare", "il t" + e + " caldo", "sofia suda"};
  // Only phrases[1] holds è, so it fills every place.
  std::vector<std::string> chosen = chooseReviewPhrases(phrases, e, kReviewPhraseCount);
  ASSERT_EQ(chosen.size(), static_cast<std::size_t>(kReviewPhraseCount));
  for (const std::string& phrase : chosen) EXPECT_EQ(phrase, phrases[1]);
  EXPECT_TRUE(chooseReviewPhrases(phrases, o, kReviewPhraseCount).empty());
}

// The classroom's own file of an earlier lesson stands in for the built-in one; the current
// lesson's phrases are those held.
TEST(ReviewPhrases, EarlierLessonsComeFromTheClassroomsFilesFirst) {
  testing::TemporaryDirectory folder;
  testing::writeFileBytes("LIV02.FRA", "\"il t\x8A " "della classe\"\r\n");
  testing::HeadlessProgram program;
  program.state.pupil.lessonNumber = 3;
  program.state.session.lessonPhrases.phrases = {"la lezione di oggi"};
  std::vector<std::string> phrases = phrasesUpToLesson(
      program.state.session.console, program.state.pupil.lessonNumber, program.state.session.lessonPhrases);
  // The file and the current lesson give one phrase each, so a third must come from lesson 1.
  ASSERT_GE(phrases.size(), 3u);
  EXPECT_NE(std::find(phrases.begin(), phrases.end(), "il t" + e + " della classe"), phrases.end());
  EXPECT_EQ(phrases.back(), "la lezione di oggi");
  EXPECT_EQ(chooseReviewPhrases(phrases, e, 1), std::vector<std::string>{"il t" + e + " della classe"});
}

}  // namespace
}  // namespace quarvento
