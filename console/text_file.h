#pragma once
// One text file, read or written whole: the fields and lines of its bytes. The program's
// every text file comes from the storage and goes back to it this way (console/storage.h),
// whole: a failure never leaves half a file.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/storage.h"

namespace quarvento {

class TextFile {
 public:
  // A file to read, as the storage holds it now. Throws ConsoleError as readWhole does.
  static TextFile read(Storage& storage, std::string_view cp437Name);
  // A file to read, from its bytes: as storage gave them, or built into the program.
  static TextFile fromBytes(std::string_view cp437Name, std::string content);
  // A file to write, empty until lines are written.
  static TextFile toWrite(std::string_view cp437Name);

  // Reading.
  std::string readField();
  std::string readLine();
  // Everything not read yet, as it is.
  std::string readRest();
  bool atEnd() const { return position_ >= content_.size(); }

  // Writing: the line is kept, to be stored whole when the writing ends.
  void writeLine(std::string_view cp437Line);
  // Puts the lines written in place of the stored file, whole (Storage::replaceWhole).
  void save(Storage& storage) const;
  const std::string& content() const { return content_; }

  const std::string& name() const { return name_; }

 private:
  TextFile(bool writing, std::string name) : writing_(writing), name_(std::move(name)) {}

  bool writing_;
  std::string name_;      // code page 437
  std::string content_;   // read: the whole file; write: what is to be written
  std::size_t position_ = 0;
};

}  // namespace quarvento
