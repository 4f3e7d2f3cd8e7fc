#pragma once
// Code page 437 is the program's text encoding: one byte a character.
// Conversion to and from Unicode happens only at the edges (screen, keyboard, file names).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarvento::cp437 {

// The glyph shown for a code; 0..31 and 127 are pictures (☺ ♥ …), not control characters.
char32_t toUnicode(std::uint8_t code);

// The code of a Unicode character, if code page 437 has it.
std::optional<std::uint8_t> fromUnicode(char32_t character);

std::string toUtf8(std::string_view cp437Text);

// Characters code page 437 lacks become '?'.
std::string fromUtf8(std::string_view utf8Text);

void appendUtf8(std::string& out, char32_t character);

// A letter written decomposed, as some systems and copy tools name files ("Nicolo" and the
// combining grave accent), joined into the one character of the composed form (NFC) where
// Latin-1 has it; everything else stays as it is.
std::string composedUtf8(std::string_view utf8Text);

// Capitals in small letters, the accented capitals of the code page too (É é, Ç ç, Ñ ñ).
std::string lowerCase(std::string_view cp437Text);

// a-z in capitals; every other code, accented letters included, stays as it is.
constexpr char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace quarvento::cp437
