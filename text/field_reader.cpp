/*
 * Steps through bytes held in memory, one field or one line a call, leaving the position where the
 * next begins. The quoted and unquoted helpers stop on the separator without taking it, and
 * readField then passes a comma or a line end. Both end a field alike, so the caller is not told
 * when a line is over.
 */
#include "text/field_reader.h"

namespace quarvento {
namespace {

constexpr char kQuote = '"';

}  // namespace

std::optional<std::string> FieldReader::readField() {
  while (position_ < bytes_.size() && bytes_[position_] == ' ') ++position_;
  if (atEnd()) return std::nullopt;
  std::string value = bytes_[position_] == kQuote ? quoted() : unquoted();
  // A comma that ends the bytes yields no empty field after it, while an empty line gives one
  // empty field.
  if (position_ < bytes_.size() && bytes_[position_] == ',')
    ++position_;
  else
    skipLineEnd();
  return value;
}

std::optional<std::string> FieldReader::readLine() {
  if (atEnd()) return std::nullopt;
  std::size_t end = bytes_.find_first_of("\r\n", position_);
  if (end == std::string_view::npos) end = bytes_.size();
  std::string line(bytes_.substr(position_, end - position_));
  position_ = end;
  skipLineEnd();
  return line;
}

std::string FieldReader::quoted() {
  // A doubled quote is no escape: "a""b" gives a, and the rest is passed over.
  std::size_t close = bytes_.find(kQuote, position_ + 1);
  std::size_t lineEnd = bytes_.find_first_of("\r\n", position_ + 1);
  std::string value;
  if (close == std::string_view::npos || (lineEnd != std::string_view::npos && close > lineEnd)) {
    // An unclosed quote ends with its line.
    close = lineEnd == std::string_view::npos ? bytes_.size() : lineEnd;
    value = bytes_.substr(position_ + 1, close - position_ - 1);
    position_ = close;
  } else {
    value = bytes_.substr(position_ + 1, close - position_ - 1);
    position_ = close + 1;
  }
  // Whatever follows the closing quote up to the separator is not part of the value.
  std::size_t separator = bytes_.find_first_of(",\r\n", position_);
  position_ = separator == std::string_view::npos ? bytes_.size() : separator;
  return value;
}

std::string FieldReader::unquoted() {
  std::size_t separator = bytes_.find_first_of(",\r\n", position_);
  if (separator == std::string_view::npos) separator = bytes_.size();
  std::string value(bytes_.substr(position_, separator - position_));
  value.erase(value.find_last_not_of(' ') + 1);
  position_ = separator;
  return value;
}

void FieldReader::skipLineEnd() {
  if (position_ < bytes_.size() && bytes_[position_] == '\r') ++position_;
  if (position_ < bytes_.size() && bytes_[position_] == '\n') ++position_;
}

std::string_view newestLines(std::string_view bytes, std::size_t keptBytes) {
  if (bytes.size() <= keptBytes) return bytes;
  std::size_t start = bytes.size() - keptBytes;
  // The byte before the cut tells whether it falls on a line's start; otherwise the broken first
  // line is dropped. Keeping 4 bytes of "ab\ncd\nef\n" cuts at 5, just after cd, so "ef\n" is
  // left.
  if (bytes[start - 1] == '\n') return bytes.substr(start);
  std::size_t next = bytes.find('\n', start);
  return next == std::string_view::npos ? std::string_view() : bytes.substr(next + 1);
}

}  // namespace quarvento
