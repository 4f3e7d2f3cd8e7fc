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

// Lessons up to 25 teach the letters and signs; the last three the right Shift, the left
// Shift and Enter.
inline constexpr int kLastLetterLesson = 25;
inline constexpr int kRightShiftLesson = 26;
inline constexpr int kLeftShiftLesson = 27;
inline constexpr int kEnterLesson = 28;

// The Italian keyboard (keys/italian_keyboard.h) placed on the picture.
KeyTable loadKeyTable();

// The key of a character code 33..152.
KeyPlace keyPlace(const KeyTable& table, int code);

// Whether the key is typed with the right hand. The hands meet at a slant: 7, Y, H and N
// are the right hand's first keys of their rows.
bool typedWithRightHand(const KeyPlace& place);
// The Shift that goes with a shifted key is the other hand's.
inline bool pairsWithLeftShift(const KeyPlace& place) { return typedWithRightHand(place); }

// The order in which lessons 1..25 introduce keys (code page 437).
inline constexpr std::string_view keyOrder = "asdflghioeprtuncmzqvb\x95\x85\x97\x8A\x8D,.'";

// The key lesson n introduces: one character for lessons 2..25, empty otherwise.
std::string newKey(int lesson);
// The keys lesson n takes as known: "asdfl" for lesson 1, the first n + 3 of keyOrder for
// lessons 2..25, empty for 26..28.
std::string knownKeys(int lesson);

}  // namespace quarvento
