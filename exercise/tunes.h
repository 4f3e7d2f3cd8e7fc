#pragma once
// The six celebration tunes and the score signals that make a speed heard as notes.

#include <string>
#include <string_view>

#include "session/program_state.h"

namespace quarvento {

inline constexpr int kTuneCount = 6;

// The low tone of a wrong key, in the drill and in the phrase exercise.
inline constexpr std::string_view kErrorTone = "O1L4C";

// The music string of tune 1 to kTuneCount, its pieces joined in their order.
std::string tuneText(int tuneNumber);

// Plays one of the six tunes, chosen at random without seeding the generator anew, in
// place of whatever music an earlier result still sounds.
void playRandomTune(Console& console);

// Hundreds, tens and units of a speed as low, middle and high notes, with a gap after
// the hundreds and after the tens.
void playScoreSignals(Console& console, float speed);

}  // namespace quarvento
