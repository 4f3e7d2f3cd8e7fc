#pragma once
// Where each character's key lies on the keyboard picture, and the order lessons teach keys.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvento {

struct KeyPlace {
  std::int16_t row = 0;     // screen row of the key cap's upper line: 8, 10, 12 or 14
  std::int16_t column = 0;  // screen column of the key cap's left edge
  std::int16_t shift = 0;   // 0 plain, 1 with Shift, 2 no Shift is ever shown
};

inline constexpr int kFirstKeyCode = 33;
inline constexpr int kLastKeyCode = 152;

// Entry k (0-based here) belongs to character code k + 33.
using KeyTable = std::array<KeyPlace, kLastKeyCode - kFirstKeyCode + 1>;

}  // namespace quarvento
