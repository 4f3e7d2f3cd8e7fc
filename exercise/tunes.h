#pragma once
// The six celebration tunes and the score signals that make a speed heard as notes.

#include <string>

#include "session/program_state.h"

namespace quarvento {

inline constexpr int kTuneCount = 6;

// The music string of tune 1 to kTuneCount, its pieces joined in their order.
std::string tuneText(int tuneNumber);

// Plays one of the six tunes, chosen at random without seeding the generator anew, in
// place of whatever music an earlier result still sounds.
void playRandomTune(Console& console);

// Hundreds, tens and units of a speed as low, middle and high notes, with a gap after
// the hundreds and after the tens.
void playScoreSignals(Console& console, float speed);

}  // namespace quarvento
