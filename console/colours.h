#pragma once
// The console's colour numbers. A foreground of 16 or more is colour n - 16, blinking.

#include "console/screen.h"

namespace quarvento::colour {

inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;  // also the usual border
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kWhite = 7;
inline constexpr int kBrightWhite = 15;

inline constexpr int kBlinkingBlack = kBlack + kBlinkOffset;
inline constexpr int kBlinkingRed = kRed + kBlinkOffset;
inline constexpr int kBlinkingWhite = kWhite + kBlinkOffset;

}  // namespace quarvento::colour
