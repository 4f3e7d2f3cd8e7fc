#pragma once
// One text file of the current directory, read or written whole.

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvento {

class TextFile {
 public:
  enum class Mode { read, write, append };

  // Throws ConsoleError (53 missing, 64 bad name, 70 no permission, ...).
  static TextFile open(Mode mode, std::string_view cp437Name);
  // A file to read whose bytes the program already holds (its built-in data), read by the
  // same rules as one on disk.
  static TextFile fromBytes(std::string_view cp437Name, std::string content);

  // Reading.
  std::string readField();
  std::string readLine();
  // Everything not read yet, as it is.
  std::string readRest();
  bool atEnd() const { return position_ >= content_.size(); }

  // Writing: the line is kept until close.
  void writeLine(std::string_view cp437Line);
  // Writing ends here: a new file replaces the old one whole, through a temporary file
  // and a rename, so a failure never leaves a half-written file behind.
  void close();

  const std::string& name() const { return name_; }

 private:
  TextFile(Mode mode, std::string name) : mode_(mode), name_(std::move(name)) {}
  void requireMore() const;
  void skipLineEnd();

  Mode mode_;
  std::string name_;      // code page 437
  std::string content_;   // read: the whole file; write: what is to be written
  std::size_t position_ = 0;
};

// Characters that could take a name out of the current directory or hide in it.
bool isUnsafeInFileName(unsigned char cp437Character);

// Whether a name stays a plain file of the current directory.
bool isSafeFileName(std::string_view cp437Name);

// Adds bytes at the end of a file in one write, so that a line never mixes with another
// writer's; a new file takes the mode, owner and group of the file likeCp437Name.
void appendToFile(std::string_view cp437Name, std::string_view bytes,
                  std::string_view likeCp437Name);

// Bytes in a file of the current directory; 0 when there is none.
std::size_t fileSize(std::string_view cp437Name);

}  // namespace quarvento
