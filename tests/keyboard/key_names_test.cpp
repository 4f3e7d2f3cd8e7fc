// Keys as the speech variant names them, for a synthesiser that says nothing for a sign.

#include "keyboard/key_names.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvento {
namespace {

// The special key is a two-byte string that begins with a NUL, so it is built with an explicit
// length of 2; converted from a plain literal it would end at the NUL and become an empty key. Its
// name already carries an article, so both columns expect the same text.
TEST(KeyNames, EveryKindOfKeyIsNamedInWordsWithItsArticle) {
  const struct {
    std::string key, name, withArticle;
  } cases[] = {
      {"d", "d", "la d"},
      {"F", "F maiuscola", "la F maiuscola"},
      {"\x8D", "i accentata", "la i accentata"},
      {"\x82", "e con accento acuto", "la e con accento acuto"},
      {",", "virgola", "la virgola"},
      {".", "punto", "il punto"},
      {"'", "apostrofo", "l'apostrofo"},
      {" ", "spazio", "lo spazio"},
      {"\r", "invio", "l'invio"},
      {"5", "5", "il numero 5"},
      {std::string("\0H", 2), "un tasto speciale", "un tasto speciale"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(spokenKeyName(c.key), c.name) << c.name;
    EXPECT_EQ(spokenKeyWithArticle(c.key), c.withArticle) << c.name;
  }
}

TEST(KeyNames, MarksNameWhatAReaderOfThePhraseLeavesOut) {
  // Marks come in the order of the phrase: the capital O, \x8A (è), \x8D (ì), then the full stop,
  // while small letters and blanks add nothing.
  EXPECT_EQ(spokenMarks("Oggi \x8A luned\x8D."), "O maiuscola, e accentata, i accentata, punto");
  EXPECT_EQ(spokenMarks("la sala\r"), "") << "letters, blanks and the Enter of lesson 28 are heard";
}

TEST(KeyNames, KnownKeysAreSpacedAndTheirSignsNamed) {
  EXPECT_EQ(spacedKeys("asdfl"), "a s d f l");
  EXPECT_EQ(spacedKeys("b\x95,."), "b \x95 virgola punto");  // code page 437: \x95 is ò
}

}  // namespace
}  // namespace quarvento
