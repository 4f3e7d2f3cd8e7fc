#pragma once
// The targeted review ("Ripasso mirato", key D of the menu): the pupil's weakest keys from
// the history, ten phrases that hold them typed as in the phrase exercise, then how those
// keys went before and in this review.

#include <string>

#include "pupil/weak_keys.h"
#include "session/next_screen.h"
#include "session/program_state.h"

namespace quarvento {

inline constexpr int kReviewedKeys = 3;

Next runTargetedReview(ProgramState& state);

// "4 volte su 10", "1 volta su 10", "meno di 1 volta su 10", "mai": a rate as a child
// reads it.
std::string timesInTen(int wrong, int expected);

// The lines of the closing screen for one key: its name, then before and in this review.
std::vector<std::string> reviewOutcomeLines(const ProgramState& state, const KeyFigures& before,
                                            const KeyFigures& today);

// The key as the pupil is told it: the character on screen, words for the signs and, in the
// speech variant, for every key ("e accentata", "apostrofo").
std::string reviewedKeyName(Variant variant, char key);

}  // namespace quarvento
