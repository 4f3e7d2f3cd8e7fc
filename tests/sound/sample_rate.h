#pragma once
// The rate the sound devices play at, for the frame counts the sound tests reckon.

namespace quarvento::testing {

inline constexpr int kRate = 44100;

}  // namespace quarvento::testing
