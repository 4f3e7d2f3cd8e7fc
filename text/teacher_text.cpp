/*
 * Turns text bytes into UTF-8: bytes that pass the UTF-8 check are copied, otherwise each byte is
 * read as a code page 437 character and appended as UTF-8.
 */
#include "text/teacher_text.h"

#include "text/cp437.h"

namespace quarvento {

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    // Tested before the loop below reads on: a text ending in a lone 0xC3 gives length 2 with one
    // byte left, and is refused.
    if (length == 0 || i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::string teacherTextAsUtf8(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string utf8;
  for (unsigned char c : bytes) cp437::appendUtf8(utf8, c);
  return utf8;
}

}  // namespace quarvento
