#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/targeted_review.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

KeyFigures figures(char key, int expected, int wrong) {
  KeyFigures f;
  f.key = key;
  f.expected = expected;
  f.wrong = wrong;
  return f;
}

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
                                      "  oggi mai: bravo!"}));
  EXPECT_EQ(reviewOutcomeLines(speech.state, figures('\x95', 6, 3), figures('\x95', 0, 0))[0],
            "o accentata:");
  EXPECT_EQ(reviewOutcomeLines(standard.state, figures('\x95', 6, 3), figures('\x95', 0, 0))[2],
            "  oggi non c'era nelle frasi.");
  EXPECT_EQ(reviewedKeyName(standard.state, ' '), "spazio");
  EXPECT_EQ(reviewedKeyName(standard.state, 'a'), "a");
}

}  // namespace
}  // namespace quarvento
