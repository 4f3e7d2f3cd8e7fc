#pragma once
// The Italian keyboard, once: its character keys row by row, each with its label as printed
// on it and what it types. The lessons' picture, the key table and the register's picture
// all follow it; each places the rows its own way.

#include <optional>
#include <span>
#include <string_view>

namespace quarvento {

// Characters are code page 437; 0 where a key types nothing at that level.
struct LayoutKey {
  std::string_view label;  // UTF-8, as printed on the key
  char plain = 0, shifted = 0, altGr = 0;
};

// The number row (0), the rows of Q (1), A (2) and Z (3).
inline constexpr int kLayoutRows = 4;

// The character keys of a row, from the left.
std::span<const LayoutKey> layoutRow(int row);

enum class KeyLevel { plain, shifted, altGr };

struct LayoutPlace {
  int row = 0;
  int index = 0;  // from the left of the row
  KeyLevel level = KeyLevel::plain;
};

// The first key, row by row, that types the character; none for a character no key types.
std::optional<LayoutPlace> layoutPlace(char character);

}  // namespace quarvento
