/*
 * Holds the four rows of typed characters as constant tables and finds a character's place by
 * searching them. layoutRow hands out a view of one table, and layoutPlace walks those views key
 * by key, so the order of rows and keys decides the result.
 */
#include "keys/italian_keyboard.h"

#include <array>

namespace quarvento {
namespace {

// Code page 437: \x8D ì, \x8A è, \x82 é, \x95 ò, \x87 ç, \x85 à, \xF8 °, \x97 ù, \x15 §, \x9C £.
constexpr std::array kNumberRow{
    LayoutKey{"\\", '\\', '|'}, LayoutKey{"1", '1', '!'},      LayoutKey{"2", '2', '"'},
    LayoutKey{"3", '3', '\x9C'}, LayoutKey{"4", '4', '$'},      LayoutKey{"5", '5', '%'},
    LayoutKey{"6", '6', '&'},    LayoutKey{"7", '7', '/', '{'}, LayoutKey{"8", '8', '(', '['},
    LayoutKey{"9", '9', ')', ']'}, LayoutKey{"0", '0', '=', '}'}, LayoutKey{"'", '\'', '?'},
    LayoutKey{"ì", '\x8D', '^'},
};
constexpr std::array kQRow{
    LayoutKey{"q", 'q', 'Q'}, LayoutKey{"w", 'w', 'W'}, LayoutKey{"e", 'e', 'E'},
    LayoutKey{"r", 'r', 'R'}, LayoutKey{"t", 't', 'T'}, LayoutKey{"y", 'y', 'Y'},
    LayoutKey{"u", 'u', 'U'}, LayoutKey{"i", 'i', 'I'}, LayoutKey{"o", 'o', 'O'},
    LayoutKey{"p", 'p', 'P'}, LayoutKey{"è", '\x8A', '\x82', '['}, LayoutKey{"+", '+', '*', ']'},
};
constexpr std::array kARow{
    LayoutKey{"a", 'a', 'A'}, LayoutKey{"s", 's', 'S'}, LayoutKey{"d", 'd', 'D'},
    LayoutKey{"f", 'f', 'F'}, LayoutKey{"g", 'g', 'G'}, LayoutKey{"h", 'h', 'H'},
    LayoutKey{"j", 'j', 'J'}, LayoutKey{"k", 'k', 'K'}, LayoutKey{"l", 'l', 'L'},
    LayoutKey{"ò", '\x95', '\x87', '@'}, LayoutKey{"à", '\x85', '\xF8', '#'},
    LayoutKey{"ù", '\x97', '\x15'},
};
constexpr std::array kZRow{
    LayoutKey{"<", '<', '>'}, LayoutKey{"z", 'z', 'Z'}, LayoutKey{"x", 'x', 'X'},
    LayoutKey{"c", 'c', 'C'}, LayoutKey{"v", 'v', 'V'}, LayoutKey{"b", 'b', 'B'},
    LayoutKey{"n", 'n', 'N'}, LayoutKey{"m", 'm', 'M'}, LayoutKey{",", ',', ';'},
    LayoutKey{".", '.', ':'}, LayoutKey{"-", '-', '_'},
};

// The position in this array is the row number that layoutRow takes and LayoutPlace reports, so
// the order must stay. Spans let rows of 13, 12, 12 and 11 keys share one array.
constexpr std::array<std::span<const LayoutKey>, kLayoutRows> kRows{kNumberRow, kQRow, kARow, kZRow};

}  // namespace

// A row outside 0 to 3 throws std::out_of_range, a negative one too, since the cast turns it into
// a huge index.
std::span<const LayoutKey> layoutRow(int row) { return kRows.at(static_cast<std::size_t>(row)); }

std::optional<LayoutPlace> layoutPlace(char character) {
  // 0 marks a level that types nothing: searching for it would match the empty AltGr level of the
  // very first key.
  if (character == 0) return std::nullopt;
  for (int row = 0; row < kLayoutRows; ++row) {
    std::span<const LayoutKey> keys = layoutRow(row);
    for (std::size_t index = 0; index < keys.size(); ++index) {
      const LayoutKey& key = keys[index];
      // '[' stands on two keys; the number row is searched first, so it gives row 0, index 8,
      // altGr, and not the key è.
      for (auto [typed, level] : {std::pair{key.plain, KeyLevel::plain}, std::pair{key.shifted, KeyLevel::shifted},
                                  std::pair{key.altGr, KeyLevel::altGr}})
        if (typed == character) return LayoutPlace{row, static_cast<int>(index), level};
    }
  }
  return std::nullopt;
}

}  // namespace quarvento
