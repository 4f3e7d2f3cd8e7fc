#pragma once
// The fields and lines of a text file's bytes: fields apart by commas, a line ending in
// CR LF, CR or LF, a field in quotes where it may hold a comma.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quarvento {

// Reads over bytes it does not own: they must outlive it.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes, std::size_t position = 0)
      : bytes_(bytes), position_(position) {}

  // The next field, nothing when the bytes end before it (its leading blanks are passed
  // over all the same).
  std::optional<std::string> readField();
  // The rest of the line, nothing when the bytes have ended.
  std::optional<std::string> readLine();

  bool atEnd() const { return position_ >= bytes_.size(); }
  std::size_t position() const { return position_; }

 private:
  std::string quoted();
  std::string unquoted();
  void skipLineEnd();

  std::string_view bytes_;
  std::size_t position_;
};

// The newest whole lines of the bytes that fit in keptBytes.
std::string_view newestLines(std::string_view bytes, std::size_t keptBytes);

}  // namespace quarvento
