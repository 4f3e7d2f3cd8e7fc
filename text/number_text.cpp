#include "text/number_text.h"

#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace quarvento {
namespace {

// The C library writes and reads numbers in the locale's way (2,5 in Italian); files need
// the point whatever the locale, so the calls here run under "C" for the calling thread.
class ClassicNumbers {
 public:
  ClassicNumbers() : previous_(uselocale(classic())) {}
  ~ClassicNumbers() { uselocale(previous_); }
  ClassicNumbers(const ClassicNumbers&) = delete;
  ClassicNumbers& operator=(const ClassicNumbers&) = delete;

 private:
  static locale_t classic() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
  }
  locale_t previous_;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the text starts with the word, in any case.
bool startsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (lowered(text[i]) != word[i]) return false;
  return true;
}

std::size_t digitsFrom(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end - at;
}

double readBack(const std::string& text, float) {
  ClassicNumbers classic;
  return std::strtof(text.c_str(), nullptr);
}
double readBack(const std::string& text, double) {
  ClassicNumbers classic;
  return std::strtod(text.c_str(), nullptr);
}

std::string scientificText(std::uint64_t mantissa, int exponent) {
  return std::to_string(mantissa) + "e" + std::to_string(exponent);
}

// The shortest digits that read back as the value, and the power of ten of the first:
// value = d.ddd × 10^exponent. At each length printf gives the nearest decimal (it rounds
// correctly); next to a power of two the values that read back reach further on one side,
// so the decimal one step further up or down may read back where the nearest does not.
template <typename Number>
void shortestDigits(Number value, std::string& digits, int& exponent) {
  for (int precision = 0;; ++precision) {
    char buffer[64];
    {
      ClassicNumbers classic;
      std::snprintf(buffer, sizeof buffer, "%.*e", precision, static_cast<double>(value));
    }
    std::string_view text(buffer);
    std::size_t e = text.find('e');
    std::string nearest;
    for (char c : text.substr(0, e))
      if (isDigit(c)) nearest += c;
    // mantissa × 10^power, the mantissa a whole number of precision + 1 digits.
    std::uint64_t mantissa = std::stoull(nearest);
    int power = std::atoi(buffer + e + 1) - precision;
    bool last = precision >= std::numeric_limits<Number>::max_digits10;
    // The step down from 1000… is 9999… one place further.
    bool lowestOfLength = nearest.find_first_not_of('0', 1) == std::string::npos && nearest[0] == '1';
    struct Candidate {
      std::uint64_t mantissa;
      int power;
    };
    Candidate below = lowestOfLength ? Candidate{mantissa * 10 - 1, power - 1} : Candidate{mantissa - 1, power};
    for (Candidate candidate : {Candidate{mantissa, power}, Candidate{mantissa + 1, power}, below}) {
      if (readBack(scientificText(candidate.mantissa, candidate.power), value) != value && !last)
        continue;
      power = candidate.power;
      mantissa = candidate.mantissa;
      digits = std::to_string(mantissa);
      exponent = power + static_cast<int>(digits.size()) - 1;
      while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
      return;
    }
  }
}

std::string fixedForm(const std::string& digits, int exponent) {
  auto count = static_cast<int>(digits.size());
  if (exponent < 0) return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  if (count <= exponent + 1) return digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
  return digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
         digits.substr(static_cast<std::size_t>(exponent + 1));
}

std::string scientificForm(const std::string& digits, int exponent) {
  std::string text = digits.substr(0, 1);
  if (digits.size() > 1) text += "." + digits.substr(1);
  text += exponent < 0 ? "e-" : "e+";
  int magnitude = std::abs(exponent);
  if (magnitude < 10) text += '0';
  return text + std::to_string(magnitude);
}

template <typename Number>
std::string shortest(Number value) {
  std::string sign = std::signbit(value) ? "-" : "";
  if (std::isnan(value)) return sign + "nan";
  if (std::isinf(value)) return sign + "inf";
  if (value == 0) return sign + "0";
  std::string digits;
  int exponent = 0;
  shortestDigits(std::fabs(value), digits, exponent);
  std::string fixed = fixedForm(digits, exponent), scientific = scientificForm(digits, exponent);
  if (fixed.size() > scientific.size()) return sign + scientific;
  // A whole number in fixed form is written exactly, not as its shortest digits padded
  // with zeros: the same length, every digit true.
  if (static_cast<int>(digits.size()) <= exponent + 1) fixed = fixedText(std::fabs(value), 0);
  return sign + fixed;
}

// inf, infinity, nan or nan(letters, digits, _) at the start of the text: the length taken.
std::size_t specialLength(std::string_view text, double& value) {
  if (startsWithWord(text, "infinity") || startsWithWord(text, "inf")) {
    value = std::numeric_limits<double>::infinity();
    return startsWithWord(text, "infinity") ? 8 : 3;
  }
  if (!startsWithWord(text, "nan")) return 0;
  value = std::numeric_limits<double>::quiet_NaN();
  std::size_t end = 3;
  if (end < text.size() && text[end] == '(') {
    std::size_t close = end + 1;
    while (close < text.size() && (isDigit(text[close]) || text[close] == '_' ||
                                   (lowered(text[close]) >= 'a' && lowered(text[close]) <= 'z')))
      ++close;
    if (close < text.size() && text[close] == ')') end = close + 1;
  }
  return end;
}

}  // namespace

std::string formatNumberBare(double n) {
  float value = static_cast<float>(n);
  if (value == 0) return "0";
  std::string text = shortestText(value);
  if (text.rfind("0.", 0) == 0) text.erase(0, 1);
  if (text.rfind("-0.", 0) == 0) text.erase(1, 1);
  return text;
}

std::string fixedText(double value, int decimals) {
  char text[512];
  ClassicNumbers classic;
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string shortestText(float value) { return shortest(value); }
std::string shortestText(double value) { return shortest(value); }

NumberRead readNumber(std::string_view text, NumberForm form) {
  std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  bool negative = at == 1;
  NumberRead read;
  if (std::size_t special = specialLength(text.substr(at), read.value)) {
    read.ok = true;
    if (negative) read.value = -read.value;
    read.length = at + special;
    return read;
  }
  std::size_t whole = digitsFrom(text, at);
  std::size_t end = at + whole;
  std::size_t fraction = 0;
  if (end < text.size() && text[end] == '.') {
    fraction = digitsFrom(text, end + 1);
    if (whole > 0 || fraction > 0) end += 1 + fraction;
  }
  if (whole == 0 && fraction == 0) return read;
  if (form == NumberForm::general && end < text.size() && lowered(text[end]) == 'e') {
    std::size_t sign = end + 1 < text.size() && (text[end + 1] == '+' || text[end + 1] == '-') ? 1 : 0;
    if (std::size_t power = digitsFrom(text, end + 1 + sign)) end += 1 + sign + power;
  }
  std::string taken(text.substr(0, end));
  errno = 0;
  double value = readBack(taken, 0.0);
  // Too large, or so small that nothing of it is left: out of a double's range.
  if (errno == ERANGE && (std::isinf(value) || value == 0)) return read;
  read.ok = true;
  read.value = value;
  read.length = end;
  return read;
}

}  // namespace quarvento
