// Numbers are written and read through the C library (some toolchains lack the
// floating-point charconv); the text must stay what std::to_chars and std::from_chars give,
// or archives written by one build would read differently in another.

#include <gtest/gtest.h>
#include <locale.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pupil/history_format.h"
#include "tests/support/headless_program.h"
#include "text/number_text.h"

namespace quarvento {
namespace {

template <typename Number>
std::string charconvText(Number value) {
  // std::to_chars writes no terminating zero, so the string ends at result.ptr.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Values where the shortest form is hard: the edges of the range, the powers of two (where
// the values that read back reach further down than up), the switch between fixed and
// scientific form.
template <typename Number>
std::vector<Number> hardValues() {
  using Limits = std::numeric_limits<Number>;
  // The literals are floats: as a double, 0.1f is about 0.10000000149 and needs many more digits
  // than 0.1. Negative zero is listed apart because its text keeps the sign, -0.
  std::vector<Number> values{0,           -0.0f,          1,          -1,          0.1f,
                             0.3f,        1.0f / 3,       2.5f,       100,         1e5f,
                             123456789.0f, 1e-5f,         1e-4f,      1e15f,       1e16f,
                             1e17f,       1e21f,          1e22f,      1e23f,       4.35f,
                             Limits::max(), Limits::min(), Limits::denorm_min(), Limits::lowest(),
                             Limits::epsilon()};
  // For float this runs from -125 - 24 = -149, the smallest subnormal, to 128, where ldexp
  // overflows to infinity; the neighbours add zero at the bottom and the largest finite value at
  // the top.
  for (int power = Limits::min_exponent - Limits::digits; power <= Limits::max_exponent; ++power) {
    Number two = std::ldexp(Number(1), power);
    values.insert(values.end(), {two, std::nextafter(two, Number(0)), std::nextafter(two, Limits::max())});
  }
  for (int power = -Limits::max_exponent10; power <= Limits::max_exponent10; ++power)
    values.push_back(static_cast<Number>(std::pow(10.0L, power)));
  return values;
}

// Bits must be as wide as Number, since bit_cast needs equal sizes. randomCount is the total to
// reach, hard values included, not the number of random ones added.
template <typename Number, typename Bits>
void expectSameTextAsCharconv(int randomCount) {
  std::vector<Number> values = hardValues<Number>();
  std::mt19937_64 random(20261223);
  while (static_cast<int>(values.size()) < randomCount) {
    // Random bits spread the values over the whole range of exponents; for float the cast keeps
    // the low 32. Infinities and NaNs are dropped and do not count towards the total.
    Number value = std::bit_cast<Number>(static_cast<Bits>(random()));
    if (std::isfinite(value)) values.push_back(value);
  }
  int differences = 0;
  for (Number value : values) {
    std::string expected = charconvText(value);
    // The counter moves only on a mismatch, because && stops at equal texts. The first ten are
    // reported one by one; the check after the loop fails however many there are.
    if (shortestText(value) != expected && ++differences <= 10)
      ADD_FAILURE() << "for " << expected << " written as " << shortestText(value);
  }
  EXPECT_EQ(differences, 0);
}

TEST(NumberText, FloatsAreWrittenAsCharconvWritesThem) {
  expectSameTextAsCharconv<float, std::uint32_t>(30000);
}

TEST(NumberText, DoublesAreWrittenAsCharconvWritesThem) {
  expectSameTextAsCharconv<double, std::uint64_t>(30000);
}

TEST(NumberText, BareNumbersDropTheLeadingZero) {
  EXPECT_EQ(formatNumberBare(0.5), ".5");
  EXPECT_EQ(formatNumberBare(-0.25), "-.25");
  EXPECT_EQ(formatNumberBare(0), "0");
  EXPECT_EQ(formatNumberBare(-0.0), "0");
  EXPECT_EQ(formatNumberBare(123.4), "123.4");
  EXPECT_EQ(formatNumberBare(1e10), "1e+10");
}

// What std::from_chars reads: whether it took a number, the value, how far it read.
NumberRead charconvRead(std::string_view text, NumberForm form) {
  double value = 0;
  auto format = form == NumberForm::fixed ? std::chars_format::fixed : std::chars_format::general;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value, format);
  // An out-of-range number such as 1e400 ends here just like text without a number, so the caller
  // then checks only that readNumber refuses it too.
  if (result.ec != std::errc{}) return {};
  return {.ok = true, .value = value, .length = static_cast<std::size_t>(result.ptr - text.data())};
}

void expectSameRead(std::string_view text, NumberForm form) {
  NumberRead expected = charconvRead(text, form), read = readNumber(text, form);
  std::string shown = std::string(text) + (form == NumberForm::fixed ? " (fixed)" : " (general)");
  // ASSERT leaves only this helper, so the caller's loops go on to the next text.
  ASSERT_EQ(read.ok, expected.ok) << shown;
  if (!expected.ok) return;
  EXPECT_EQ(read.length, expected.length) << shown;
  // NaN equals nothing, itself included, so it is tested by kind; other values are compared by
  // their bits, which also tells -0 from 0.
  if (std::isnan(expected.value))
    EXPECT_TRUE(std::isnan(read.value)) << shown;
  else
    EXPECT_EQ(std::bit_cast<std::uint64_t>(read.value), std::bit_cast<std::uint64_t>(expected.value))
        << shown;
}

TEST(NumberText, NumbersAreReadAsCharconvReadsThem) {
  // In 1e+ the exponent has no digits, so only the 1 is read. 2.4703282292062328e-324 lies just
  // above half the smallest subnormal and rounds up to it. The long integer, joined from four
  // literals, is one below the midpoint between the largest double and 2^1024, so it still rounds
  // to a finite value.
  const std::vector<std::string> texts{
      "", "-", ".", "-.", "5", "-5", "5.", ".5", "-.5", "007", "1.25x", "+1", " 1", "1e5",
      "1E-5", "1e", "1e+", "1e-x", "2.5e3.5", "0x10", "inf", "-INF", "infinity", "Infinit",
      "nan", "NaN(123_abc)", "nan(", "nan()x", "-nan", "1e400", "-1e400", "1e-400", "1e-310",
      "4.9e-324", "2.4703282292062328e-324", "179769313486231580793728971405303415079934132710"
      "037826936173778980444968292764750946649017977587207096330286416692887910946555547851940"
      "402630657488671505820681908902000708383676273854845817711531764475730270069855571366959"
      "622842914819860834936475292719074168444365510704342711559699508093042880177904174497791",
      "0.1000000000000000055511151231257827021181583404541015625", "2.4999999999999999999",
      "12345678901234567890123456789", "1,5", "٣"};
  for (const std::string& text : texts)
    for (NumberForm form : {NumberForm::fixed, NumberForm::general}) expectSameRead(text, form);

  // Random texts of the characters a number may start with.
  std::mt19937 random(1223);
  const std::string alphabet = "0123456789.-+eEinfatyI()_x ";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    // Lengths run from 0 to 11, so the empty text can come up too.
    for (int length = static_cast<int>(random() % 12); length > 0; --length)
      text += alphabet[random() % alphabet.size()];
    for (NumberForm form : {NumberForm::fixed, NumberForm::general}) expectSameRead(text, form);
  }
}

// The C library writes 2,5 in Italian: files must hold 2.5 whatever the locale in effect.
TEST(NumberText, FilesKeepThePointUnderAnItalianLocale) {
  if (!testing::makeItalianLocaleAvailable()) GTEST_SKIP() << "nessuna locale it_IT.UTF-8 (pacchetto locales)";
  ASSERT_NE(setlocale(LC_ALL, testing::kItalianLocale), nullptr);
  struct BackToC {
    // setlocale acts on the whole process: the destructor puts C back even when an ASSERT returns
    // early, or later tests in this program would run with the comma.
    ~BackToC() { setlocale(LC_ALL, "C"); }
  } backToC;
  // Without the comma in effect the checks below would pass and prove nothing about the locale.
  ASSERT_STREQ(localeconv()->decimal_point, ",");
  EXPECT_EQ(shortestText(2.5f), "2.5");
  EXPECT_EQ(shortestText(0.1), "0.1");
  EXPECT_EQ(shortestText(1e300), "1e+300");
  EXPECT_EQ(formatNumberBare(87.5), "87.5");
  EXPECT_EQ(formatNumberBare(-0.25), "-.25");
  EXPECT_EQ(fixedText(3.2, 2), "3.20");
  EXPECT_EQ(fixedText(1234567.0, 0), "1234567");
  NumberRead read = readNumber("3.25;", NumberForm::fixed);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.value, 3.25);
  EXPECT_EQ(read.length, 4u);
  EXPECT_EQ(readNumber("1.5e3", NumberForm::general).value, 1500);
  HistoryEntry entry;
  entry.date = "10/12/2026";
  entry.time = "09:00:00";
  entry.lesson = 4;
  entry.length = 20;
  entry.seconds = 3.2;
  entry.speed = 140;
  std::string line = encodeHistoryLine(entry);
  // The semicolons on both sides pin the whole field: 3.2 seconds are written with two decimals
  // and a point.
  EXPECT_NE(line.find(";3.20;140;"), std::string::npos) << line;
  std::optional<HistoryEntry> back = decodeHistoryLine(line);
  ASSERT_TRUE(back) << line;
  EXPECT_EQ(back->seconds, 3.2);
}

}  // namespace
}  // namespace quarvento
