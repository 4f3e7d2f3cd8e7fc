#pragma once
// Numbers as the program writes them to files and within its sentences, and reads them back.
// Written and read as std::to_chars and std::from_chars do, byte for byte, but through the
// C library, which every toolchain has in full (some lack the floating-point charconv);
// always with a point, whatever the locale.

#include <cstddef>
#include <string>
#include <string_view>

namespace quarvento {

// The shortest form of the single-precision value, "0" for zero, a fraction without its
// leading zero (.5, -.25).
std::string formatNumberBare(double n);

// The value rounded to `decimals` places, as printf's "%.*f" in the "C" locale.
std::string fixedText(double value, int decimals);

// The shortest text that reads back as the same value, as std::to_chars(first, last, value)
// writes it: the digits in fixed or in scientific form, whichever is shorter.
std::string shortestText(float value);
std::string shortestText(double value);

// A number at the start of a text, as std::from_chars reads it: an optional '-', digits with
// an optional point, in `general` an exponent too; or inf, infinity, nan, nan(...) in any case.
enum class NumberForm { fixed, general };
struct NumberRead {
  bool ok = false;          // false: no number there, or one too large or too small for a double
  double value = 0;
  std::size_t length = 0;   // characters taken
};
NumberRead readNumber(std::string_view text, NumberForm form);

}  // namespace quarvento
