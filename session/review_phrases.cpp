/*
 * Gathers phrases into one list and picks from it greedily, one phrase a turn, by counting the
 * weak keys in each. The picker sees no lesson numbers: a later place in the list stands for a
 * later lesson, so the order that phrasesUpToLesson builds has to be kept.
 */
#include "session/review_phrases.h"

#include <algorithm>

#include "console/console_error.h"
#include "session/lesson_phrases.h"

namespace quarvento {
namespace {

int timesHeld(std::string_view phrase, char key) {
  return static_cast<int>(std::count(phrase.begin(), phrase.end(), key));
}

int timesHeldOfAny(std::string_view phrase, std::string_view keys) {
  int times = 0;
  for (char key : keys) times += timesHeld(phrase, key);
  return times;
}

}  // namespace

std::vector<std::string> phrasesUpToLesson(Console& console, int lesson, const LessonPhrases& held) {
  std::vector<std::string> phrases;
  for (int earlier = 1; earlier < lesson; ++earlier) {
    try {
      LessonPhrases read = readLessonPhrases(console, earlier);
      phrases.insert(phrases.end(), read.phrases.begin(), read.phrases.end());
    } catch (const ConsoleError&) {
      // A lesson the classroom broke leaves the others to choose from.
    }
  }
  phrases.insert(phrases.end(), held.phrases.begin(), held.phrases.end());
  return phrases;
}

std::vector<std::string> chooseReviewPhrases(const std::vector<std::string>& phrases,
                                             std::string_view keys, int count) {
  std::vector<bool> taken(phrases.size(), false);
  std::vector<std::string> chosen;
  for (int turn = 0; turn < count && !keys.empty(); ++turn) {
    char key = keys[turn % keys.size()];
    std::size_t best = phrases.size();
    for (std::size_t i = 0; i < phrases.size(); ++i) {
      // A phrase without this turn's key stays a candidate if it holds another one. With keys "xy"
      // and phrases "aya" and "yy", the turn of x finds 0 against 0, so the totals decide and "yy"
      // wins 2 to 1.
      if (taken[i] || timesHeldOfAny(phrases[i], keys) == 0) continue;
      if (best == phrases.size()) {
        best = i;
        continue;
      }
      int here = timesHeld(phrases[i], key), there = timesHeld(phrases[best], key);
      // Later lessons come later in the list: >= prefers them on a tie.
      if (here > there ||
          (here == there && timesHeldOfAny(phrases[i], keys) >= timesHeldOfAny(phrases[best], keys)))
        best = i;
    }
    if (best == phrases.size()) break;
    taken[best] = true;
    chosen.push_back(phrases[best]);
  }
  if (chosen.empty()) return chosen;
  // The list grows as it is read, so `again` never reaches its end: 3 chosen and a count of 5 give
  // phrases 0, 1, 2, 0, 1.
  for (std::size_t again = 0; static_cast<int>(chosen.size()) < count; ++again)
    chosen.push_back(chosen[again]);
  return chosen;
}

}  // namespace quarvento
