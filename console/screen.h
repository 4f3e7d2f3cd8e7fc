#pragma once
// The virtual text screen every part of the program writes to; front ends only show it.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace quarvento {

inline constexpr int kRows = 25;
inline constexpr int kMaxColumns = 80;

// Foregrounds 16..31 are colour n - 16, blinking.
inline constexpr int kBlinkOffset = 16;

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t foreground = 7;  // 0..31
  std::uint8_t background = 0;  // 0..15

  bool blinks() const { return foreground >= kBlinkOffset; }
  int steadyForeground() const { return foreground % kBlinkOffset; }
  bool operator==(const Cell&) const = default;
};

// Compared in one piece, as bytes: the console compares its screen with the one last shown
// at every wait for a key, and cell by cell that was most of a long run's time under the
// sanitizers, which check every byte read.
struct Cells : std::array<std::array<Cell, kMaxColumns>, kRows> {
  bool operator==(const Cells& other) const { return std::memcmp(data(), other.data(), sizeof(Cells)) == 0; }
};
static_assert(std::has_unique_object_representations_v<Cells>, "equal cells must be equal bytes");

struct Screen {
  Cells cells{};
  int width = 80;
  int border = 0;
  int cursorRow = 1;     // 1-based
  int cursorColumn = 1;  // 1-based
  bool cursorVisible = true;
  bool blinkHidden = false;  // the blink phase in which blinking cells show as blanks

  const Cell& at(int row, int column) const { return cells[row - 1][column - 1]; }
  Cell& at(int row, int column) { return cells[row - 1][column - 1]; }
  bool hasBlinkingCells() const;
  bool operator==(const Screen&) const = default;

  // Row text as code-page-437 bytes, width columns long.
  std::string rowText(int row) const;
  // The whole screen as UTF-8, one line per row, trailing blanks removed.
  std::string toText() const;
};

}  // namespace quarvento
