#pragma once
// Whether a phrase result can have been typed by a person: the one rule for the result
// screen, the pupil's history and the class register.

namespace quarvento {

// Above this many keystrokes a minute (25 a second) no person types: the phrase was pasted,
// or typed within one step of the clock.
inline constexpr float kFastestHumanSpeed = 1500;

// Whether a speed can come from a person typing. A result that cannot is not valid: the
// result screen says so, it enters neither the table nor the record of the day, and the
// register never counts it.
bool isHumanResult(float speed);

}  // namespace quarvento
