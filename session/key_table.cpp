#include "session/key_table.h"

#include <cstddef>
#include <optional>

#include "keys/italian_keyboard.h"

namespace quarvento {
namespace {

// The picture's key caps are two columns wide; each row of the keyboard starts as staggered
// on the screen.
constexpr std::array<std::int16_t, kLayoutRows> kRowFirstColumns{5, 8, 9, 8};
constexpr std::int16_t kFirstPictureRow = 8;

// A character no key types lies on the key left of 1, with Shift.
constexpr KeyPlace kNoKeyOfItsOwn{8, 5, 1};

// Where the lessons' picture has always shown these characters, not where the keyboard has
// them: the pupils' screens stay as they were.
struct PictureOwnPlace {
  char character;
  KeyPlace place;
};
constexpr std::array kPictureOwnPlaces{
    PictureOwnPlace{'[', {8, 5, 2}},   PictureOwnPlace{'\\', {8, 5, 2}}, PictureOwnPlace{']', {10, 10, 2}},
    PictureOwnPlace{'{', {8, 5, 1}},   PictureOwnPlace{'}', {8, 5, 1}},   PictureOwnPlace{'@', {12, 27, 1}},
    PictureOwnPlace{'#', {12, 29, 1}}, PictureOwnPlace{'`', {10, 28, 2}}, PictureOwnPlace{'\x87', {8, 5, 1}},
};

std::int16_t shiftMark(KeyLevel level) {
  switch (level) {
    case KeyLevel::plain: return 0;
    case KeyLevel::shifted: return 1;
    case KeyLevel::altGr: return 2;  // no Shift is shown: the picture has no AltGr
  }
  return 2;
}

KeyPlace pictureKeyOf(char character) {
  for (const PictureOwnPlace& own : kPictureOwnPlaces)
    if (own.character == character) return own.place;
  std::optional<LayoutPlace> place = layoutPlace(character);
  if (!place) return kNoKeyOfItsOwn;
  return {static_cast<std::int16_t>(kFirstPictureRow + 2 * place->row),
          static_cast<std::int16_t>(kRowFirstColumns[static_cast<std::size_t>(place->row)] + 2 * place->index),
          shiftMark(place->level)};
}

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
  for (int code = kFirstKeyCode; code <= kLastKeyCode; ++code)
    table[static_cast<std::size_t>(code - kFirstKeyCode)] = pictureKeyOf(static_cast<char>(code));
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
