/*
 * Writes one exercise as a line of separated fields and reads such lines back. Encoding escapes
 * the free texts, so that decoding can first split at the separators and only then unescape each
 * part. decodeHistoryLine refuses a line whole when a field fails its checks; decodeHistory counts
 * the refusals and goes on with the next line. The functions share constants but no changing
 * state.
 */
#include "pupil/history_format.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <type_traits>

#include "text/number_text.h"

namespace quarvento {
namespace {

constexpr std::string_view kLayoutTag = "Q1";
constexpr char kSeparator = ';';
constexpr std::size_t kFieldCount = 14;
constexpr std::size_t kMostFields = kFieldCount + 1;  // the DSA mode's mark
constexpr std::string_view kDsaMark = "dsa";
constexpr std::size_t kMaxNameBytes = 80;

// Covers the separators of all three levels (; between fields, , between pairs, > inside a pair)
// and % itself: a name holding "%3B" as typed would otherwise be read back as ";".
bool needsEscape(unsigned char c) {
  return c < 32 || c == 127 || c == '%' || c == ';' || c == ',' || c == '>';
}

void appendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Unsigned, since code page 437 letters above 127 can be negative as char; they would then pass
  // for control bytes and give a bad index into kHex.
  for (unsigned char c : text) {
    if (!needsEscape(c)) {
      out += static_cast<char>(c);
      continue;
    }
    // For ';', which is 0x3B, the high half gives 3 and the low half B: "%3B".
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two digits must follow: with "%3" at the end of the text, i + 2 equals the size and the text
    // is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// True only when the number takes up the whole text, so "12x" fails for either kind of number.
template <typename Number>
bool parse(std::string_view text, Number& value) {
  if constexpr (std::is_floating_point_v<Number>) {
    NumberRead read = readNumber(text, NumberForm::general);
    if (!read.ok || read.length != text.size()) return false;
    value = static_cast<Number>(read.value);
    return true;
  } else {
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc{} && result.ptr == text.data() + text.size();
  }
}

bool parseFlag(std::string_view text, bool& value) {
  if (text != "0" && text != "1") return false;
  value = text == "1";
  return true;
}

// Looks at the form alone: ten characters, digits around two slashes.
bool plausibleDate(std::string_view date) {
  if (date.size() != 10 || date[2] != '/' || date[5] != '/') return false;
  for (std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (date[i] < '0' || date[i] > '9') return false;
  return true;
}

// An empty text is a valid, empty list. The typed side of a pair may be empty, the expected side
// may not, and one bad pair refuses the whole list.
std::optional<std::vector<WrongKey>> parseWrongKeys(std::string_view text) {
  std::vector<WrongKey> keys;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    std::string_view pair = text.substr(0, comma);
    std::size_t arrow = pair.find('>');
    if (arrow == std::string_view::npos) return std::nullopt;
    auto expected = unescaped(pair.substr(0, arrow));
    auto typed = unescaped(pair.substr(arrow + 1));
    if (!expected || !typed || expected->empty()) return std::nullopt;
    keys.push_back({std::move(*expected), std::move(*typed)});
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return keys;
}

}  // namespace

std::string historyFileName(std::string_view archiveFileName) {
  constexpr std::string_view kArchiveExtension = ".rec";
  std::string_view base = archiveFileName;
  if (base.size() >= kArchiveExtension.size() &&
      base.substr(base.size() - kArchiveExtension.size()) == kArchiveExtension)
    base.remove_suffix(kArchiveExtension.size());
  return std::string(base) + std::string(kHistoryExtension);
}

std::string timeOfDayText(double secondsSinceMidnight) {
  // Rounds down, so 86399.9 is still 23:59:59; a negative time becomes 00:00:00, and 86400 wraps
  // round to it.
  long whole = std::lround(std::floor(secondsSinceMidnight));
  if (whole < 0) whole = 0;
  whole %= 24 * 60 * 60;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

std::string encodeHistoryLine(const HistoryEntry& entry) {
  std::string seconds = fixedText(entry.seconds, 2);
  std::string line(kLayoutTag);
  auto field = [&line](std::string_view value) {
    line += kSeparator;
    line += value;
  };
  field(entry.date);
  field(entry.time);
  field(std::to_string(entry.lesson));
  field(std::to_string(entry.length));
  field(seconds);
  field(std::to_string(entry.speed));
  field(std::to_string(entry.errors));
  field(entry.enteredTable ? "1" : "0");
  field(entry.valid ? "1" : "0");
  field(entry.review ? "1" : "0");
  line += kSeparator;
  // The name is cut before escaping, as a later cut could split a %XX and make the whole line
  // unreadable. The limit counts bytes as typed; the field itself can be longer.
  appendEscaped(line, std::string_view(entry.pupilName).substr(0, kMaxNameBytes));
  line += kSeparator;
  std::size_t kept = std::min(entry.wrongKeys.size(), kMaxWrongKeysKept);
  for (std::size_t i = 0; i < kept; ++i) {
    if (i > 0) line += ',';
    appendEscaped(line, entry.wrongKeys[i].expected);
    line += '>';
    appendEscaped(line, entry.wrongKeys[i].typed);
  }
  line += kSeparator;
  appendEscaped(line, entry.phrase);
  // Coming last and only when set, the mark leaves the positions of the other fields alone; the
  // decoder tells the two kinds of line apart by their 14 or 15 fields.
  if (entry.dsa) field(kDsaMark);
  line += "\r\n";
  return line;
}

std::optional<HistoryEntry> decodeHistoryLine(std::string_view line) {
  std::string_view fields[kMostFields];
  std::size_t count = 0;
  for (;;) {
    std::size_t separator = line.find(kSeparator);
    // Tested before storing, so that a sixteenth field is refused and not written past the array.
    if (count == kMostFields) return std::nullopt;
    fields[count++] = line.substr(0, separator);
    if (separator == std::string_view::npos) break;
    line.remove_prefix(separator + 1);
  }
  if (count < kFieldCount || fields[0] != kLayoutTag) return std::nullopt;
  if (count == kMostFields && fields[kFieldCount] != kDsaMark) return std::nullopt;
  HistoryEntry entry;
  entry.dsa = count == kMostFields;
  if (!plausibleDate(fields[1]) || fields[2].size() != 8) return std::nullopt;
  entry.date = fields[1];
  entry.time = fields[2];
  if (!parse(fields[3], entry.lesson) || !parse(fields[4], entry.length) ||
      !parse(fields[5], entry.seconds) || !parse(fields[6], entry.speed) ||
      !parse(fields[7], entry.errors) || !parseFlag(fields[8], entry.enteredTable) ||
      !parseFlag(fields[9], entry.valid) || !parseFlag(fields[10], entry.review))
    return std::nullopt;
  // The clock counts one day: no phrase takes longer.
  if (entry.lesson < 1 || entry.lesson > 28 || entry.length < 0 ||
      !(entry.seconds >= 0 && entry.seconds <= 24 * 60 * 60) ||
      entry.speed < 0 || entry.errors < 0)
    return std::nullopt;
  // The splitting is over by now, so a ";" that comes out of "%3B" stays part of its text.
  auto name = unescaped(fields[11]);
  auto wrong = parseWrongKeys(fields[12]);
  auto phrase = unescaped(fields[13]);
  if (!name || !wrong || !phrase) return std::nullopt;
  entry.pupilName = std::move(*name);
  entry.wrongKeys = std::move(*wrong);
  entry.phrase = std::move(*phrase);
  return entry;
}

// Entries keep the order of the file, so they are oldest first when new lines are added at the
// end.
HistoryReading decodeHistory(std::string_view bytes) {
  HistoryReading reading;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    if (end == std::string_view::npos) break;  // torn by a stop while appending
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines are passed over without counting as damaged.
    if (line.empty()) continue;
    if (auto entry = decodeHistoryLine(line))
      reading.entries.push_back(std::move(*entry));
    else
      ++reading.damagedLines;
  }
  return reading;
}

}  // namespace quarvento
