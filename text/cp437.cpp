/*
 * Translates text between the program's one-byte codes and Unicode through one table, kGlyphs: the
 * index is the code, the entry its character. Going out, a code is looked up and written as UTF-8;
 * coming in, UTF-8 is decoded and the table searched for the character. Composing works on UTF-8
 * bytes and lowering on code page bytes, so the two belong on opposite sides of the conversion.
 * Nothing is kept between calls.
 */
#include "text/cp437.h"

#include <array>
#include <utility>

namespace quarvento::cp437 {
namespace {

// Code 0 is shown as a blank.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0-7
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 8-15
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16-23
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 24-31
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 32-39
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 40-47
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 48-55
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 56-63
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 64-71
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 72-79
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 80-87
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 88-95
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 96-103
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 104-111
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 112-119
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 120-127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128-135
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 136-143
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144-151
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 152-159
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160-167
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 168-175
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176-183
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 184-191
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192-199
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 200-207
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208-215
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 216-223
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224-231
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 232-239
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240-247
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 248-255
};

// An ASCII letter and a combining mark (U+0300 to U+033F), and the letter they make.
struct Composition {
  char base;
  char32_t mark;
  char32_t letter;
};

// Marks must lie within U+0300 to U+033F and bases must be ASCII, since composedUtf8 builds marks
// in that range only and compares the base with a single byte. Some letters here, such as À, have
// no code in the page, so fromUtf8 still gives '?' for them.
constexpr Composition kCompositions[] = {
    {'A', 0x0300, U'À'}, {'A', 0x0301, U'Á'}, {'A', 0x0302, U'Â'}, {'A', 0x0303, U'Ã'},
    {'A', 0x0308, U'Ä'}, {'A', 0x030A, U'Å'}, {'C', 0x0327, U'Ç'}, {'E', 0x0300, U'È'},
    {'E', 0x0301, U'É'}, {'E', 0x0302, U'Ê'}, {'E', 0x0308, U'Ë'}, {'I', 0x0300, U'Ì'},
    {'I', 0x0301, U'Í'}, {'I', 0x0302, U'Î'}, {'I', 0x0308, U'Ï'}, {'N', 0x0303, U'Ñ'},
    {'O', 0x0300, U'Ò'}, {'O', 0x0301, U'Ó'}, {'O', 0x0302, U'Ô'}, {'O', 0x0303, U'Õ'},
    {'O', 0x0308, U'Ö'}, {'U', 0x0300, U'Ù'}, {'U', 0x0301, U'Ú'}, {'U', 0x0302, U'Û'},
    {'U', 0x0308, U'Ü'}, {'Y', 0x0301, U'Ý'}, {'a', 0x0300, U'à'}, {'a', 0x0301, U'á'},
    {'a', 0x0302, U'â'}, {'a', 0x0303, U'ã'}, {'a', 0x0308, U'ä'}, {'a', 0x030A, U'å'},
    {'c', 0x0327, U'ç'}, {'e', 0x0300, U'è'}, {'e', 0x0301, U'é'}, {'e', 0x0302, U'ê'},
    {'e', 0x0308, U'ë'}, {'i', 0x0300, U'ì'}, {'i', 0x0301, U'í'}, {'i', 0x0302, U'î'},
    {'i', 0x0308, U'ï'}, {'n', 0x0303, U'ñ'}, {'o', 0x0300, U'ò'}, {'o', 0x0301, U'ó'},
    {'o', 0x0302, U'ô'}, {'o', 0x0303, U'õ'}, {'o', 0x0308, U'ö'}, {'u', 0x0300, U'ù'},
    {'u', 0x0301, U'ú'}, {'u', 0x0302, U'û'}, {'u', 0x0308, U'ü'}, {'y', 0x0301, U'ý'},
    {'y', 0x0308, U'ÿ'},
};

// The capitals of the code page beyond A-Z and their small letters.
constexpr std::pair<unsigned char, unsigned char> kAccentedCapitals[] = {
    {128, 135}, {142, 132}, {143, 134}, {144, 130}, {146, 145}, {153, 148}, {154, 129}, {165, 164},
};

}  // namespace

char32_t toUnicode(std::uint8_t code) { return kGlyphs[code]; }

std::optional<std::uint8_t> fromUnicode(char32_t character) {
  // Control characters stay themselves: Enter must arrive as 13, not as a picture.
  if (character < 128) return static_cast<std::uint8_t>(character);
  // ASCII has returned already, so only the pictures below 32 and the codes from 127 up are
  // searched: U+266A gives 13, U+00E8 gives 138. Code 0 is left out because its glyph is the
  // blank, which belongs to 32.
  for (int code = 1; code < 256; ++code)
    if (code != 32 && (code < 33 || code > 126) && kGlyphs[code] == character)
      return static_cast<std::uint8_t>(code);
  return std::nullopt;
}

// The lead byte carries the top bits and each following byte six more: U+00E8 becomes C3 A8, as
// 0xE8 >> 6 is 3 and 0xE8 & 0x3F is 0x28.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A line end does not survive this: 13 comes out as its picture, U+266A. Code 0 comes out as a
// blank and reads back as 32.
std::string toUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The code is unsigned because a plain char may be negative from 128 up and would index before
  // the table.
  for (unsigned char code : text) appendUtf8(out, kGlyphs[code]);
  return out;
}

namespace {

// Length of the UTF-8 sequence a lead byte opens; 0 for a byte that cannot lead.
int sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

std::string fromUtf8(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    int length = sequenceLength(lead);
    // The test against the end also keeps text[i + k] below within bounds. Moving on by one byte
    // means broken input cannot stall the loop.
    if (length == 0 || i + length > text.size()) {
      out += '?';
      ++i;
      continue;
    }
    // The mask keeps the lead's own bits: 0x1F for two bytes, 0x0F for three, 0x07 for four. C3 A8
    // starts as 3, then 3 << 6 | 0x28 gives 0xE8, code 138.
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = true;
    for (int k = 1; k < length && valid; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      character = (character << 6) | (next & 0x3F);
    }
    // Only the lead is given up, so a good character after a broken sequence is kept: E2 82 41
    // gives two '?' and then A.
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    i += length;
    auto code = fromUnicode(character);
    out += code ? static_cast<char>(*code) : '?';
  }
  return out;
}

// Belongs before fromUtf8: the page has no combining marks, so o and CC 80 would arrive as "o?",
// while composed they become ò, code 149.
std::string composedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // U+0300 to U+033F are the two bytes CC 80 to CC BF; the letter before is one byte.
    if (static_cast<unsigned char>(text[i]) == 0xCC && i + 1 < text.size() && !out.empty()) {
      char32_t mark = 0x0300 | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      const Composition* found = nullptr;
      for (const Composition& composition : kCompositions)
        if (composition.base == out.back() && composition.mark == mark) found = &composition;
      // The extra step passes the mark's second byte. Now out ends in a byte of 0x80 or more,
      // which matches no base, so a second mark on the same letter is copied unchanged.
      if (found) {
        out.pop_back();
        appendUtf8(out, found->letter);
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The text must be in code page bytes: in UTF-8 the second byte of À (C3 80) would be taken for
// capital 128 and changed.
std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // No small letter here is also listed as a capital, so going on after a match cannot change
    // the letter twice.
    for (auto [capital, small] : kAccentedCapitals)
      if (static_cast<unsigned char>(c) == capital) c = static_cast<char>(small);
  }
  return out;
}

}  // namespace quarvento::cp437
