/*
 * Keeps a text file's bytes in memory, with one position that readField, readLine and readRest
 * share and move on, so the calls can be mixed. Written lines gather in the same buffer and reach
 * the storage only at save.
 */
#include "console/text_file.h"

#include "console/console_error.h"
#include "text/field_reader.h"

namespace quarvento {

TextFile TextFile::toWrite(std::string_view cp437Name) {
  return TextFile(true, std::string(cp437Name));
}

TextFile TextFile::read(Storage& storage, std::string_view cp437Name) {
  return fromBytes(cp437Name, storage.readWhole(cp437Name));
}

TextFile TextFile::fromBytes(std::string_view cp437Name, std::string content) {
  TextFile file(false, std::string(cp437Name));
  file.content_ = std::move(content);
  return file;
}

// A reader for each read: it keeps no copy of the bytes, and the file may move between reads.
std::string TextFile::readLine() {
  FieldReader reader(content_, position_);
  std::optional<std::string> line = reader.readLine();
  // Stored before the check, so a read that throws also leaves the position where the reader
  // stopped.
  position_ = reader.position();
  if (!line) throw ConsoleError(error::kInputPastEnd, name_);
  return *line;
}

std::string TextFile::readField() {
  FieldReader reader(content_, position_);
  std::optional<std::string> field = reader.readField();
  position_ = reader.position();
  if (!field) throw ConsoleError(error::kInputPastEnd, name_);
  return *field;
}

std::string TextFile::readRest() {
  // At the end this gives an empty string, where readLine and readField throw.
  std::string rest = content_.substr(position_);
  position_ = content_.size();
  return rest;
}

void TextFile::writeLine(std::string_view line) {
  content_.append(line);
  // The last line is ended too: "ab" then "c" makes seven bytes.
  content_.append("\r\n");
}

void TextFile::save(Storage& storage) const {
  // Checked before the storage is touched: only a file made by toWrite can replace a stored one.
  if (!writing_) throw ConsoleError(error::kIllegalFunctionCall, name_, "un file letto non si salva");
  storage.replaceWhole(name_, content_);
}

}  // namespace quarvento
