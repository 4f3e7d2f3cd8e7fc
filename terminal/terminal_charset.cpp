/*
 * Converts between Unicode characters and the bytes of a terminal's charset, in both directions,
 * and finds that charset from the locale. Output in a single-byte charset first looks for an exact
 * byte, then falls back to a plain ASCII look-alike. Both directions share one table of Latin-9
 * differences, so they stay inverse to each other.
 */
#include "terminal/terminal_charset.h"

#include <langinfo.h>

#include <clocale>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "console/cp437.h"

namespace quarvento {
namespace {

// Where ISO-8859-15 differs from ISO-8859-1.
constexpr std::array<std::pair<unsigned char, char32_t>, 8> kLatin9Differences{{
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178},
}};

std::optional<unsigned char> singleByteFor(char32_t character, TerminalCharset charset) {
  if (charset == TerminalCharset::latin9) {
    for (auto [byte, value] : kLatin9Differences) {
      if (value == character) return byte;
      // U+20AC gives byte 0xA4, but U+00A4 gives none: sent as 0xA4 it would show as the euro
      // sign.
      if (byte == character) return std::nullopt;  // that byte means something else here
    }
  }
  if (character >= 0x20 && character <= 0x7E) return static_cast<unsigned char>(character);
  // 0x7F to 0x9F are left out of both ranges, so no control byte reaches the terminal as a glyph.
  if (character >= 0xA0 && character <= 0xFF) return static_cast<unsigned char>(character);
  return std::nullopt;
}

// Box drawing (U+2500-U+257F) and block elements (U+2580-U+259F) in plain characters.
char lookAlike(char32_t character) {
  if (character >= 0x2500 && character <= 0x257F) {
    static constexpr std::u32string_view kHorizontal = U"─━═╌╍┄┅┈┉";
    static constexpr std::u32string_view kVertical = U"│┃║╎╏┆┇┊┋";
    if (kHorizontal.find(character) != std::u32string_view::npos) return '-';
    if (kVertical.find(character) != std::u32string_view::npos) return '|';
    // Corners, tees and crossings, such as U+250C.
    return '+';
  }
  if (character >= 0x2580 && character <= 0x259F) return '#';
  if (character == 0x25A0 || character == 0x25AC) return '#';  // ■ ▬
  if (character == 0x2219) return '.';                          // ∙
  return '?';
}

}  // namespace

TerminalCharset localeCharset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because a later setlocale may overwrite the string it returned.
  std::string saved = current ? current : "C";
  // A failed setlocale changes nothing, so there is nothing to put back.
  if (!std::setlocale(LC_CTYPE, "")) return TerminalCharset::utf8;
  TerminalCharset charset = charsetFromCodeset(nl_langinfo(CODESET));
  std::setlocale(LC_CTYPE, saved.c_str());
  return charset;
}

TerminalCharset charsetFromCodeset(std::string_view codeset) {
  std::string name;
  // Spellings fall together: "iso_8859-15" and "ISO-8859-15" both become ISO885915.
  for (char c : codeset)
    if (std::isalnum(static_cast<unsigned char>(c))) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "ISO88591" || name == "LATIN1") return TerminalCharset::latin1;
  if (name == "ISO885915" || name == "LATIN9") return TerminalCharset::latin9;
  return TerminalCharset::utf8;
}

std::optional<char32_t> singleByteCharacter(unsigned char byte, TerminalCharset charset) {
  // ASCII gets no character here either: 0x41 gives none.
  if (byte < 0xA0) return std::nullopt;
  if (charset == TerminalCharset::latin9)
    for (auto [differing, value] : kLatin9Differences)
      if (differing == byte) return value;
  return static_cast<char32_t>(byte);
}

void appendInCharset(std::string& out, char32_t character, TerminalCharset charset) {
  if (charset == TerminalCharset::utf8) {
    cp437::appendUtf8(out, character);
    return;
  }
  std::optional<unsigned char> byte = singleByteFor(character, charset);
  // Either way exactly one byte is added, so a glyph keeps to one column.
  out += byte ? static_cast<char>(*byte) : lookAlike(character);
}

}  // namespace quarvento
