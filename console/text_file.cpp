#include "console/text_file.h"

#include "console/console_error.h"

namespace quarvento {
namespace {

constexpr char kQuote = '"';

}  // namespace

TextFile TextFile::toWrite(std::string_view cp437Name) {
  return TextFile(true, std::string(cp437Name));
}

TextFile TextFile::fromBytes(std::string_view cp437Name, std::string content) {
  TextFile file(false, std::string(cp437Name));
  file.content_ = std::move(content);
  return file;
}

void TextFile::requireMore() const {
  if (atEnd()) throw ConsoleError(error::kInputPastEnd, name_);
}

void TextFile::skipLineEnd() {
  if (position_ < content_.size() && content_[position_] == '\r') ++position_;
  if (position_ < content_.size() && content_[position_] == '\n') ++position_;
}

std::string TextFile::readLine() {
  requireMore();
  std::size_t end = content_.find_first_of("\r\n", position_);
  if (end == std::string::npos) end = content_.size();
  std::string line = content_.substr(position_, end - position_);
  position_ = end;
  skipLineEnd();
  return line;
}

std::string TextFile::readField() {
  while (position_ < content_.size() && content_[position_] == ' ') ++position_;
  requireMore();
  std::string value;
  if (content_[position_] == kQuote) {
    std::size_t close = content_.find(kQuote, position_ + 1);
    std::size_t lineEnd = content_.find_first_of("\r\n", position_ + 1);
    if (close == std::string::npos || (lineEnd != std::string::npos && close > lineEnd)) {
      // An unclosed quote ends with its line.
      close = lineEnd == std::string::npos ? content_.size() : lineEnd;
      value = content_.substr(position_ + 1, close - position_ - 1);
      position_ = close;
    } else {
      value = content_.substr(position_ + 1, close - position_ - 1);
      position_ = close + 1;
    }
    // Whatever follows the closing quote up to the separator is not part of the value.
    std::size_t separator = content_.find_first_of(",\r\n", position_);
    position_ = separator == std::string::npos ? content_.size() : separator;
  } else {
    std::size_t separator = content_.find_first_of(",\r\n", position_);
    if (separator == std::string::npos) separator = content_.size();
    value = content_.substr(position_, separator - position_);
    value.erase(value.find_last_not_of(' ') + 1);
    position_ = separator;
  }
  if (position_ < content_.size() && content_[position_] == ',')
    ++position_;
  else
    skipLineEnd();
  return value;
}

std::string TextFile::readRest() {
  std::string rest = content_.substr(position_);
  position_ = content_.size();
  return rest;
}

void TextFile::writeLine(std::string_view line) {
  content_.append(line);
  content_.append("\r\n");
}

}  // namespace quarvento
