/*
 * Checks the sentences that close a targeted review of one key. A count of errors over expected
 * presses is turned into "times in ten", and reviewOutcomeLines builds three lines from two such
 * counts: the key's name, the earlier rate, and today's rate with a remark. The wording also
 * depends on the state passed in, through the variant and the pupil's name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/targeted_review.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

// Takes expected before wrong, the reverse of timesInTen; the other fields keep their defaults.
KeyFigures figures(char key, int expected, int wrong) {
  KeyFigures f;
  f.key = key;
  f.expected = expected;
  f.wrong = wrong;
  return f;
}

// Rates are rounded to whole tenths: 4 of 9 is 4.4 and gives 4. 1 of 40 is 0.25 and would round to
// zero, but "mai" is kept for no errors at all.
TEST(TargetedReview, RatesAreToldAsTimesInTen) {
  struct Case {
    int wrong, expected;
    std::string said;
  };
  for (const Case& c : std::vector<Case>{{8, 10, "8 volte su 10"},
                                          {1, 10, "1 volta su 10"},
                                          {4, 9, "4 volte su 10"},
                                          {1, 40, "meno di 1 volta su 10"},
                                          {0, 12, "mai"},
                                          {12, 12, "10 volte su 10"}})
    EXPECT_EQ(timesInTen(c.wrong, c.expected), c.said) << c.wrong << "/" << c.expected;
}

TEST(TargetedReview, TheClosingLinesCompareBeforeWithTodayInBothVariants) {
  testing::HeadlessProgram standard, speech(Variant::speech);
  EXPECT_EQ(reviewOutcomeLines(standard.state, figures('\x8A', 10, 4), figures('\x8A', 10, 1)),
            (std::vector<std::string>{"\x8A:", "  prima sbagliavi 4 volte su 10,",
                                      "  oggi 1 volta su 10: meglio!"}));
  EXPECT_EQ(reviewOutcomeLines(speech.state, figures('\'', 6, 3), figures('\'', 8, 0)),
            (std::vector<std::string>{"apostrofo:", "  prima sbagliavi 5 volte su 10,",
                                      "  oggi mai: complimenti!"}));
  // Praise by the pupil's first name, whoever the pupil is; "come prima" when the rounded
  // rates are the same, "meglio" only when today's is lower.
  standard.state.pupil.pupilName = "giulia Rossi";
  // Counts are out of 100. 29 and 31 both round to 3, hence "come prima"; 24 gives 2 and is
  // better; 40 gives 4, a worse rate, and is told without a remark.
  struct Case {
    int wrongBefore, wrongToday;
    std::string said;
  } cases[] = {
      {3, 0, "  oggi mai: complimenti, Giulia!"},
      {29, 31, "  oggi 3 volte su 10: come prima."},
      {30, 26, "  oggi 3 volte su 10: come prima."},
      {30, 24, "  oggi 2 volte su 10: meglio!"},
      {30, 40, "  oggi 4 volte su 10."},
      {2, 1, "  oggi meno di 1 volta su 10: come prima."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reviewOutcomeLines(standard.state, figures('s', 100, c.wrongBefore), figures('s', 100, c.wrongToday))[2],
              c.said) << c.wrongBefore << " " << c.wrongToday;
  standard.state.pupil.pupilName = "Mariacristina";  // too long for the line: no name
  EXPECT_EQ(reviewOutcomeLines(standard.state, figures('s', 10, 3), figures('s', 10, 0))[2], "  oggi mai: complimenti!");
  EXPECT_EQ(reviewOutcomeLines(speech.state, figures('\x95', 6, 3), figures('\x95', 0, 0))[0],
            "o accentata:");
  // Zero presses today is not the same as zero errors, so no praise is given.
  EXPECT_EQ(reviewOutcomeLines(standard.state, figures('\x95', 6, 3), figures('\x95', 0, 0))[2],
            "  oggi non c'era nelle frasi.");
  EXPECT_EQ(reviewedKeyName(standard.state.session.variant, ' '), "spazio");
  EXPECT_EQ(reviewedKeyName(standard.state.session.variant, 'a'), "a");
}

}  // namespace
}  // namespace quarvento
