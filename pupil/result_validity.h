#pragma once
// Whether a phrase result can have been typed by a person: a pasted phrase arrives faster
// than any hand, often within one step of the clock.

namespace quarvento {

// Keystrokes a minute beyond which no person types.
inline constexpr double kFastestHumanSpeed = 1500;

bool isHumanSpeed(double keysPerMinute);

}  // namespace quarvento
