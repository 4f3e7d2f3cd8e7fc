#include "session/key_table.h"

#include <cstddef>

namespace quarvento {
namespace {

constexpr std::size_t kEntries = kLastKeyCode - kFirstKeyCode + 1;

// The built-in lists, ten values to a line; the comment gives the codes of the line.
// Rows are stored 2 higher than the screen row of the key cap.
constexpr std::array<std::int16_t, kEntries> kStoredRows = {
    10, 10, 14, 10, 10, 10, 10, 10, 10, 12,  //  33- 42
    12, 16, 16, 16, 10, 10, 10, 10, 10, 10,  //  43- 52
    10, 10, 10, 10, 10, 16, 16, 16, 10, 16,  //  53- 62
    10, 14, 14, 16, 16, 14, 12, 14, 14, 14,  //  63- 72
    12, 14, 14, 14, 16, 16, 12, 12, 12, 12,  //  73- 82
    14, 12, 12, 16, 12, 16, 12, 16, 10, 10,  //  83- 92
    12, 10, 16, 12, 14, 16, 16, 14, 12, 14,  //  93-102
    14, 14, 12, 14, 14, 14, 16, 16, 12, 12,  // 103-112
    12, 12, 14, 12, 12, 16, 12, 16, 12, 16,  // 113-122
    10, 10, 10, 10, 10, 10, 10, 12, 10, 10,  // 123-132
    14, 10, 10, 10, 10, 12, 10, 10, 10, 10,  // 133-142
    10, 10, 10, 10, 10, 10, 14, 10, 14, 10,  // 143-152
};

constexpr std::array<std::int16_t, kEntries> kColumns = {
    7,  9,  29, 13, 15, 17, 27, 21, 23, 30,  //  33- 42
    30, 24, 28, 26, 19, 25, 7,  9,  11, 13,  //  43- 52
    15, 17, 19, 21, 23, 26, 24, 8,  25, 8,   //  53- 62
    27, 27, 9,  18, 14, 13, 12, 15, 17, 19,  //  63- 72
    22, 21, 23, 25, 22, 20, 24, 26, 8,  14,  //  73- 82
    11, 16, 20, 16, 10, 12, 18, 10, 5,  5,   //  83- 92
    10, 29, 28, 28, 9,  18, 14, 13, 12, 15,  //  93-102
    17, 19, 22, 21, 23, 25, 22, 20, 24, 26,  // 103-112
    8,  14, 11, 16, 20, 16, 10, 12, 18, 10,  // 113-122
    5,  5,  5,  5,  5,  5,  5,  28, 5,  5,   // 123-132
    29, 5,  5,  5,  5,  28, 5,  5,  29, 5,   // 133-142
    5,  5,  5,  5,  5,  5,  27, 5,  31, 5,   // 143-152
};

// The question mark is the Shift of the apostrophe's key, as on the Italian keyboard.
constexpr std::array<std::int16_t, kEntries> kShiftMarks = {
    1, 1, 1, 1, 1, 1, 0, 1, 1, 1,  //  33- 42
    0, 0, 0, 0, 1, 0, 0, 0, 0, 0,  //  43- 52
    0, 0, 0, 0, 0, 1, 1, 0, 1, 1,  //  53- 62
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //  63- 72
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //  73- 82
    1, 1, 1, 1, 1, 1, 1, 1, 2, 2,  //  83- 92
    2, 1, 1, 2, 0, 0, 0, 0, 0, 0,  //  93-102
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 103-112
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 113-122
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 123-132
    0, 1, 1, 1, 1, 0, 1, 1, 0, 1,  // 133-142
    1, 1, 1, 1, 1, 1, 0, 1, 0, 1,  // 143-152
};

constexpr std::int16_t kStoredRowOffset = 2;

// The first column of the right hand on each row of keys: the number row (8), the rows of
// Q (10), A (12) and Z (14).
struct RightHandStart {
  std::int16_t row;
  std::int16_t firstColumn;
};
constexpr std::array<RightHandStart, 4> kRightHandStarts = {{{8, 19}, {10, 18}, {12, 19}, {14, 20}}};

constexpr int kFirstLessonWithNewKey = 2;
constexpr std::string_view kFirstLessonKeys = "asdfl";

bool introducesOneKey(int lesson) {
  return lesson >= kFirstLessonWithNewKey && lesson <= kLastLetterLesson;
}

}  // namespace

KeyTable loadKeyTable() {
  KeyTable table{};
  for (std::size_t k = 0; k < kEntries; ++k)
    table[k].row = static_cast<std::int16_t>(kStoredRows[k] - kStoredRowOffset);
  for (std::size_t k = 0; k < kEntries; ++k) table[k].column = kColumns[k];
  for (std::size_t k = 0; k < kEntries; ++k) table[k].shift = kShiftMarks[k];
  return table;
}

KeyPlace keyPlace(const KeyTable& table, int code) { return table.at(code - kFirstKeyCode); }

bool typedWithRightHand(const KeyPlace& place) {
  for (const RightHandStart& start : kRightHandStarts)
    if (place.row == start.row) return place.column >= start.firstColumn;
  return false;
}

std::string newKey(int lesson) {
  if (!introducesOneKey(lesson)) return {};
  return std::string(1, keyOrder[lesson + 3]);
}

std::string knownKeys(int lesson) {
  if (lesson == 1) return std::string(kFirstLessonKeys);
  if (!introducesOneKey(lesson)) return {};
  return std::string(keyOrder.substr(0, lesson + 3));
}

}  // namespace quarvento
