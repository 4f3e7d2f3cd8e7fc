/*
 * Checks the conversion between code page 437 bytes and UTF-8: samples each way, the question mark
 * for input that has no code, and a round trip over codes 32 to 255 except 127.
 */
#include <gtest/gtest.h>

#include "console/cp437.h"

namespace quarvento {
namespace {

TEST(Cp437, ItalianLettersTypedAsUtf8ArriveAsTheirCodes) {
  EXPECT_EQ(cp437::fromUtf8("òàùèìé"), "\x95\x85\x97\x8A\x8D\x82");
}

TEST(Cp437, PicturesAndBoxCharactersAreShownAsUnicode) {
  EXPECT_EQ(cp437::toUtf8("\x01"), "☺");
  EXPECT_EQ(cp437::toUtf8("\xC9\xCD\xBB\xBA\xC8\xBC\xDC\xDF"), "╔═╗║╚╝▄▀");
  EXPECT_EQ(cp437::toUtf8("\x7F"), "⌂");
}

TEST(Cp437, InvalidOrForeignUtf8BecomesAQuestionMark) {
  EXPECT_EQ(cp437::fromUtf8("a\xC3"), "a?");
  // Two literals, because a hex escape would take the b as one more digit.
  EXPECT_EQ(cp437::fromUtf8("\xFF" "b"), "?b");
  EXPECT_EQ(cp437::fromUtf8("€"), "?");
}

TEST(Cp437, EveryCodeSurvivesTheRoundTrip) {
  for (int code = 32; code < 256; ++code) {
    std::string one(1, static_cast<char>(code));
    if (code == 127) continue;
    EXPECT_EQ(cp437::fromUtf8(cp437::toUtf8(one)), one) << code;
  }
}

}  // namespace
}  // namespace quarvento
