#pragma once
// The phrases of a targeted review: those of the lessons reached so far that hold the
// pupil's weak keys most often.

#include <string>
#include <string_view>
#include <vector>

#include "session/program_state.h"

namespace quarvento {

inline constexpr int kReviewPhraseCount = 10;

// The phrases of lessons 1 up to `lesson`, oldest lesson first: that one as `held` (edits
// included), the earlier ones from the classroom's own files where present, else from the
// copies built into the program. A lesson that cannot be read is skipped.
std::vector<std::string> phrasesUpToLesson(Console& console, int lesson, const LessonPhrases& held);

// `count` phrases for the keys (code page 437, weakest first): the keys take turns, each
// turn taking the phrase not yet chosen that holds that key most often (ties: the one
// holding all the keys most often, then the later lesson's). When fewer phrases hold the
// keys, the chosen ones come round again; none when no phrase holds any.
std::vector<std::string> chooseReviewPhrases(const std::vector<std::string>& phrases,
                                             std::string_view keys, int count);

}  // namespace quarvento
