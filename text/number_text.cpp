#include "text/number_text.h"

#include <charconv>

namespace quarvento {

std::string formatNumberBare(double n) {
  float value = static_cast<float>(n);
  if (value == 0) return "0";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (text.rfind("0.", 0) == 0) text.erase(0, 1);
  if (text.rfind("-0.", 0) == 0) text.erase(1, 1);
  return text;
}

}  // namespace quarvento
