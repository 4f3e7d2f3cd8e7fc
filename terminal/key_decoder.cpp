#include "terminal/key_decoder.h"

#include <array>
#include <cstdint>
#include <optional>

#include "console/cp437.h"
#include "console/key.h"

namespace quarvento {
namespace {

constexpr char kEscapeByte = 0x1B;
constexpr char kDeleteByte = 0x7F;
// A sequence this long without its final byte is noise, not a key.
constexpr std::size_t kLongestSequence = 32;

// What the bytes at the front give: a key (none for bytes that give none) and how many
// bytes it took.
struct Step {
  std::size_t consumed = 0;
  Key key;
  bool overlong = false;  // a sequence too long to be a key: the rest of it is dropped too
};

bool isSequenceBody(char byte) { return byte >= 0x20 && byte <= 0x3F; }
bool isSequenceFinal(char byte) { return byte >= 0x40 && byte <= 0x7E; }

Key functionKey(int number) {  // F1..F12
  if (number <= 10) return scanKey(static_cast<char>(scan::kF1 + number - 1));
  return scanKey(number == 11 ? scan::kF11 : scan::kF12);
}

// Keys sent as a letter after ESC [ or ESC O (modifiers ignored).
Key letterKey(char letter) {
  switch (letter) {
    case 'A': return scanKey(scan::kUp);
    case 'B': return scanKey(scan::kDown);
    case 'C': return scanKey(scan::kRight);
    case 'D': return scanKey(scan::kLeft);
    case 'H': return scanKey(scan::kHome);
    case 'F': return scanKey(scan::kEnd);
    case 'P': return functionKey(1);
    case 'Q': return functionKey(2);
    case 'R': return functionKey(3);
    case 'S': return functionKey(4);
    default: return {};
  }
}

// Keys sent as ESC [ number ~ (xterm, VT220, rxvt, the Linux console).
Key tildeKey(int number) {
  struct Entry {
    int number;
    char scanCode;
  };
  static constexpr std::array<Entry, 8> kEditingKeys{{{1, scan::kHome},
                                                      {2, scan::kInsert},
                                                      {3, scan::kDelete},
                                                      {4, scan::kEnd},
                                                      {5, scan::kPageUp},
                                                      {6, scan::kPageDown},
                                                      {7, scan::kHome},
                                                      {8, scan::kEnd}}};
  for (const Entry& entry : kEditingKeys)
    if (entry.number == number) return scanKey(entry.scanCode);
  // F1..F12 are 11..15, 17..21, 23, 24: the gaps are historical.
  static constexpr std::array<int, 12> kFunctionNumbers{11, 12, 13, 14, 15, 17,
                                                        18, 19, 20, 21, 23, 24};
  for (std::size_t i = 0; i < kFunctionNumbers.size(); ++i)
    if (kFunctionNumbers[i] == number) return functionKey(static_cast<int>(i) + 1);
  return {};
}

// The first parameter of a sequence; -1 when it is empty, -2 when it is not a number.
int firstParameter(std::string_view parameters) {
  if (parameters.empty() || parameters[0] == ';') return -1;
  int value = 0;
  for (char c : parameters) {
    if (c == ';') break;
    if (c < '0' || c > '9' || value > 9999) return -2;
    value = value * 10 + (c - '0');
  }
  return value;
}

Key csiKey(std::string_view parameters, std::string_view intermediates, char final) {
  if (!intermediates.empty()) return {};
  int first = firstParameter(parameters);
  if (final == '~') return tildeKey(first);
  // A letter key carries no number but its modifiers: "1;5" is Ctrl.
  if (first == -1 || first == 1) return letterKey(final);
  return {};
}

// ESC [ ... : parameters 0x30-0x3F, intermediates 0x20-0x2F, a final 0x40-0x7E.
std::optional<Step> parseCsi(std::string_view bytes) {
  std::size_t position = 2;
  if (bytes.size() <= position) return std::nullopt;
  if (bytes[position] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
    if (bytes.size() <= 3) return std::nullopt;
    char letter = bytes[3];
    if (letter >= 'A' && letter <= 'E') return Step{4, functionKey(letter - 'A' + 1)};
    return Step{1, Key(kEscape)};
  }
  std::size_t parametersEnd = position;
  while (parametersEnd < bytes.size() && bytes[parametersEnd] >= 0x30 && bytes[parametersEnd] <= 0x3F)
    ++parametersEnd;
  std::size_t intermediatesEnd = parametersEnd;
  while (intermediatesEnd < bytes.size() && bytes[intermediatesEnd] >= 0x20 &&
         bytes[intermediatesEnd] <= 0x2F)
    ++intermediatesEnd;
  if (intermediatesEnd >= kLongestSequence) return Step{intermediatesEnd, {}, true};
  if (intermediatesEnd == bytes.size()) return std::nullopt;
  char final = bytes[intermediatesEnd];
  // Not a sequence after all: Esc, then the rest as typed.
  if (!isSequenceFinal(final)) return Step{1, Key(kEscape)};
  // A mouse report of a terminal left in mouse mode: three raw bytes follow, none a key.
  if (final == 'M' && intermediatesEnd == position) {
    constexpr std::size_t kMouseReport = 6;
    if (bytes.size() < kMouseReport) return std::nullopt;
    return Step{kMouseReport, {}};
  }
  return Step{intermediatesEnd + 1,
              csiKey(bytes.substr(position, parametersEnd - position),
                     bytes.substr(parametersEnd, intermediatesEnd - parametersEnd), final)};
}

// ESC O x: cursor keys in application mode, F1-F4, the keypad in application mode.
std::optional<Step> parseSs3(std::string_view bytes) {
  if (bytes.size() < 3) return std::nullopt;
  char x = bytes[2];
  if (!isSequenceFinal(x)) return Step{1, Key(kEscape)};
  if (x == 'M') return Step{3, Key(kEnter)};
  if (x >= 'p' && x <= 'y') return Step{3, Key(static_cast<char>('0' + x - 'p'))};
  static constexpr std::string_view kKeypadSigns = "*+,-./";  // ESC O j .. ESC O o
  if (x >= 'j' && x <= 'o') return Step{3, Key(kKeypadSigns[x - 'j'])};
  return Step{3, letterKey(x)};
}

std::optional<Step> parseEscape(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  if (bytes[1] == '[') return parseCsi(bytes);
  if (bytes[1] == 'O') return parseSs3(bytes);
  // Esc followed by something else (Alt+key, or two quick keys): Esc, then the rest afresh.
  return Step{1, Key(kEscape)};
}

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// One UTF-8 character; malformed bytes are dropped one at a time, characters that code
// page 437 lacks give no key.
std::optional<Step> parseUtf8(std::string_view bytes) {
  auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t value = 0;
  // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
  unsigned char secondLow = 0x80, secondHigh = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    return Step{1, {}};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return std::nullopt;
    auto byte = static_cast<unsigned char>(bytes[i]);
    bool valid = i == 1 ? byte >= secondLow && byte <= secondHigh : isContinuation(byte);
    if (!valid) return Step{1, {}};
    value = (value << 6) | (byte & 0x3F);
  }
  std::optional<std::uint8_t> code = cp437::fromUnicode(value);
  if (!code) return Step{length, {}};
  return Step{length, Key(static_cast<char>(*code))};
}

// A character of a one-byte charset (ISO-8859-1/15): ò is one byte there.
Step parseSingleByte(unsigned char byte, TerminalCharset charset) {
  std::optional<char32_t> character = singleByteCharacter(byte, charset);
  std::optional<std::uint8_t> code = character ? cp437::fromUnicode(*character) : std::nullopt;
  if (!code) return Step{1, {}};
  return Step{1, Key(static_cast<char>(*code))};
}

std::optional<Step> parseKey(std::string_view bytes, TerminalCharset charset) {
  char byte = bytes[0];
  if (byte == kEscapeByte) return parseEscape(bytes);
  if (byte == '\r' || byte == '\n') return Step{1, Key(kEnter)};
  if (byte == kDeleteByte || byte == '\b') return Step{1, Key(kBackspace)};
  // A lone 0 would read as the start of a two-character key.
  if (byte == '\0') return Step{1, {}};
  if (static_cast<unsigned char>(byte) >= 0x80) {
    if (charset != TerminalCharset::utf8) return parseSingleByte(static_cast<unsigned char>(byte), charset);
    return parseUtf8(bytes);
  }
  return Step{1, Key(byte)};
}

// Esc taken as a key because the input went quiet may have been the start of a key whose
// rest came late (a slow link): "[A" right after it is still the Up arrow, not typed text.
std::optional<Step> lateSequence(bool escapeExpired, std::string_view rest, bool inputQuiet) {
  if (!escapeExpired || (rest[0] != '[' && rest[0] != 'O')) return std::nullopt;
  std::string withEscape = std::string(1, kEscapeByte) + std::string(rest);
  std::optional<Step> step = parseEscape(withEscape);
  if (!step) return inputQuiet ? std::nullopt : std::optional<Step>(Step{});
  if (step->consumed <= 1) return std::nullopt;
  --step->consumed;
  return step;
}

}  // namespace

std::vector<Key> KeyDecoder::feed(std::string_view bytes) {
  pending_.append(bytes);
  return decode(false);
}

std::vector<Key> KeyDecoder::expire() { return decode(true); }

std::vector<Key> KeyDecoder::decode(bool inputQuiet) {
  std::vector<Key> keys;
  std::size_t position = 0;
  while (position < pending_.size()) {
    std::string_view rest = std::string_view(pending_).substr(position);
    if (std::optional<Step> late = lateSequence(escapeExpired_, rest, inputQuiet)) {
      if (late->consumed == 0) break;  // its rest is still on the way
      escapeExpired_ = false;
      position += late->consumed;
      if (!late->key.none()) keys.push_back(late->key);
      continue;
    }
    escapeExpired_ = false;
    if (droppingSequence_) {
      if (isSequenceBody(rest[0]) || isSequenceFinal(rest[0])) ++position;
      droppingSequence_ = isSequenceBody(rest[0]);
      continue;
    }
    bool lineFeedAfterReturn = rest[0] == '\n' && lastWasCarriageReturn_;
    lastWasCarriageReturn_ = rest[0] == '\r';
    if (lineFeedAfterReturn) {
      ++position;
      continue;
    }
    std::optional<Step> step = parseKey(rest, charset_);
    if (!step) {
      if (!inputQuiet) break;
      // Nothing more is coming: Esc is the key itself, a cut character is dropped.
      step = Step{1, rest[0] == kEscapeByte ? Key(kEscape) : Key()};
      escapeExpired_ = rest.size() == 1 && rest[0] == kEscapeByte;
    }
    position += step->consumed;
    droppingSequence_ = step->overlong;
    if (!step->key.none()) keys.push_back(step->key);
  }
  pending_.erase(0, position);
  return keys;
}

}  // namespace quarvento
