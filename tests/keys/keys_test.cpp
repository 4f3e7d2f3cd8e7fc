// Where the register, the speech variant and the lessons' picture read the one keyboard and
// the one table of names differently, each keeps what it showed and said before.

#include <gtest/gtest.h>

#include <string>

#include "keyboard/key_names.h"
#include "keys/named_keys.h"
#include "register/register_page.h"

namespace quarvento {
namespace {

TEST(NamedKeys, TheRegisterWritesAndTheSpeechSaysEachKeyItsOwnWay) {
  const struct {
    std::string key, written, spoken;
  } cases[] = {
      {" ", "spazio", "spazio"},
      {"\r", "Invio", "invio"},  // written as on the key cap
      {",", "virgola", "virgola"},
      {".", "punto", "punto"},
      {"'", "apostrofo", "apostrofo"},
      {";", ";", "punto e virgola"},  // named only for the ear
      {"\x8A", "è", "e accentata"},
      {"\x15", "§", "simbolo di paragrafo"},
      {"Q", "Q", "Q maiuscola"},
      {std::string("\0H", 2), "tasto speciale", "un tasto speciale"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(writtenPressedKeyName(c.key), c.written) << c.spoken;
    EXPECT_EQ(spokenKeyName(c.key), c.spoken) << c.written;
  }
}

// The key cap of the register's picture labelled `label`, as drawn.
std::string registerKey(const std::string& chart, const std::string& label) {
  std::size_t at = chart.find(">" + label + "</text>");
  if (at == std::string::npos) return {};
  std::size_t start = chart.rfind("<g>", at);
  return chart.substr(start, chart.find("</g>", at) - start);
}

TEST(ItalianKeyboard, TheRegisterShadesTheKeyThatTypesEachSign) {
  PupilSummary pupil;
  // £ ° § have no place in the lessons' key table; [ is typed with AltGr on 8 and on è.
  for (char key : std::string("\x9C\xF8\x15@["))
    pupil.mistakes.push_back({.key = key, .wrong = 2});
  const std::string chart = keyboardChart(pupil);
  for (std::string label : {"3", "à", "ù", "ò", "8", "è"})
    EXPECT_NE(registerKey(chart, label).find(">2</text>"), std::string::npos) << label;
  for (std::string label : {"\\", "w", "+", "a"})
    EXPECT_EQ(registerKey(chart, label).find("</text><text"), std::string::npos) << label;
}

}  // namespace
}  // namespace quarvento
