#pragma once
// One key as the console hands it on: a code-page-437 character, or a cursor or function
// key by its PC scan code; or no key at all, where a poll found none.

#include <cstdint>

namespace quarvento {

namespace scan {
inline constexpr char kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79,
                      kPageUp = 73, kPageDown = 81, kInsert = 82, kDelete = 83, kF1 = 59,
                      kF10 = 68, kF11 = static_cast<char>(133), kF12 = static_cast<char>(134);
}  // namespace scan

inline constexpr char kEnter = 13, kEscape = 27, kBackspace = 8, kTab = 9;

class Key {
 public:
  constexpr Key() = default;
  // A character key, so that 'a' or kEnter stand for their keys.
  constexpr Key(char cp437Character) : code_(cp437Character), kind_(Kind::character) {}
  static constexpr Key scan(char scanCode) {
    Key key;
    key.code_ = scanCode;
    key.kind_ = Kind::scan;
    return key;
  }

  constexpr bool none() const { return kind_ == Kind::none; }
  constexpr bool isCharacter() const { return kind_ == Kind::character; }
  constexpr bool isScan() const { return kind_ == Kind::scan; }
  // The character, or 0 for a scan key and for no key.
  constexpr char character() const { return isCharacter() ? code_ : '\0'; }
  // The scan code, or 0 for a character key and for no key.
  constexpr char scanCode() const { return isScan() ? code_ : '\0'; }
  // A character that prints (not Enter, Esc, Backspace or another control character).
  constexpr bool isTyped() const { return isCharacter() && static_cast<std::uint8_t>(code_) >= 32; }

  constexpr bool operator==(const Key&) const = default;

 private:
  enum class Kind : std::uint8_t { none, character, scan };
  char code_ = '\0';
  Kind kind_ = Kind::none;
};

constexpr Key scanKey(char scanCode) { return Key::scan(scanCode); }

}  // namespace quarvento
