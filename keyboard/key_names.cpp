#include "keyboard/key_names.h"

#include <array>
#include <algorithm>
#include <cstdint>

#include "console/device.h"

namespace quarvento {

namespace {

struct KeyName {
  std::uint8_t code;
  std::string_view article;  // with its blank, or "l'"
  std::string_view name;
};

// Code page 437 for the accented letters and the symbols of the Italian keyboard.
constexpr std::array kNamedKeys{
    KeyName{' ', "lo ", "spazio"},
    KeyName{',', "la ", "virgola"},
    KeyName{'.', "il ", "punto"},
    KeyName{'\'', "l'", "apostrofo"},
    KeyName{';', "il ", "punto e virgola"},
    KeyName{':', "i ", "due punti"},
    KeyName{'!', "il ", "punto esclamativo"},
    KeyName{'?', "il ", "punto interrogativo"},
    KeyName{'"', "le ", "virgolette"},
    KeyName{'-', "il ", "trattino"},
    KeyName{'_', "il ", "trattino basso"},
    KeyName{'(', "la ", "parentesi aperta"},
    KeyName{')', "la ", "parentesi chiusa"},
    KeyName{'[', "la ", "parentesi quadra aperta"},
    KeyName{']', "la ", "parentesi quadra chiusa"},
    KeyName{'{', "la ", "parentesi graffa aperta"},
    KeyName{'}', "la ", "parentesi graffa chiusa"},
    KeyName{'/', "la ", "barra"},
    KeyName{'\\', "la ", "barra rovesciata"},
    KeyName{'|', "la ", "barra verticale"},
    KeyName{'+', "il ", "pi\x97"},
    KeyName{'*', "l'", "asterisco"},
    KeyName{'=', "l'", "uguale"},
    KeyName{'<', "il ", "minore"},
    KeyName{'>', "il ", "maggiore"},
    KeyName{'@', "la ", "chiocciola"},
    KeyName{'#', "il ", "cancelletto"},
    KeyName{'$', "il ", "dollaro"},
    KeyName{'%', "il ", "percento"},
    KeyName{'&', "la ", "e commerciale"},
    KeyName{'^', "l'", "accento circonflesso"},
    KeyName{'~', "la ", "tilde"},
    KeyName{'`', "l'", "accento grave"},
    KeyName{0x8A, "la ", "e accentata"},
    KeyName{0x82, "la ", "e con accento acuto"},
    KeyName{0x85, "la ", "a accentata"},
    KeyName{0x8D, "la ", "i accentata"},
    KeyName{0x95, "la ", "o accentata"},
    KeyName{0x97, "la ", "u accentata"},
    KeyName{0x87, "la ", "c cediglia"},
    KeyName{0x9C, "la ", "sterlina"},
    KeyName{0xF8, "il ", "simbolo di grado"},
    KeyName{0x15, "il ", "simbolo di paragrafo"},
    KeyName{kEnter, "l'", "invio"},
    KeyName{kTab, "il ", "tab"},
    KeyName{kEscape, "l'", "esc"},
    KeyName{kBackspace, "il ", "cancella"},
};

const KeyName* namedKey(std::uint8_t code) {
  for (const KeyName& key : kNamedKeys)
    if (key.code == code) return &key;
  return nullptr;
}

bool isCapital(std::uint8_t code) { return code >= 'A' && code <= 'Z'; }
bool isSmallLetter(std::uint8_t code) { return code >= 'a' && code <= 'z'; }
bool isDigit(std::uint8_t code) { return code >= '0' && code <= '9'; }

}  // namespace

std::string spokenKeyName(std::string_view key) {
  if (key.size() != 1) return "un tasto speciale";
  auto code = static_cast<std::uint8_t>(key[0]);
  if (isCapital(code)) return std::string(key) + " maiuscola";
  if (const KeyName* named = namedKey(code)) return std::string(named->name);
  if (isSmallLetter(code) || isDigit(code)) return std::string(key);
  return "il carattere di codice " + std::to_string(code);
}

std::string spokenKeyName(Key key) {
  char character = key.character();
  return key.isCharacter() ? spokenKeyName(std::string_view(&character, 1)) : spokenKeyName("\0\0");
}

std::string spokenKeyWithArticle(std::string_view key) {
  if (key.size() == 1) {
    auto code = static_cast<std::uint8_t>(key[0]);
    if (isCapital(code) || isSmallLetter(code)) return "la " + spokenKeyName(key);
    if (isDigit(code)) return "il numero " + std::string(key);
    if (const KeyName* named = namedKey(code)) return std::string(named->article) + std::string(named->name);
  }
  return spokenKeyName(key);
}

std::string spokenMarks(std::string_view phrase) {
  std::string marks;
  for (char character : phrase) {
    auto code = static_cast<std::uint8_t>(character);
    if (isSmallLetter(code) || isDigit(code) || code == ' ' || code == kEnter) continue;
    if (!marks.empty()) marks += ", ";
    marks += spokenKeyName(std::string_view(&character, 1));
  }
  return marks;
}

bool confirmedByName(char key) {
  auto code = static_cast<std::uint8_t>(key);
  return !(isSmallLetter(code) || isDigit(code) || code == kEnter);
}

std::string spokenPhrasePart(std::string_view part) {
  std::string spoken;
  std::size_t at = 0;
  if (!part.empty() && part[0] == ' ') {
    spoken = "spazio.";
    at = part.find_first_not_of(' ');
  }
  while (at < part.size()) {
    std::size_t end = std::min(part.find(' ', at), part.size());
    std::string_view word = part.substr(at, end - at);
    std::string letters;
    for (char character : word) {
      auto code = static_cast<std::uint8_t>(character);
      bool letter = isSmallLetter(code) || isCapital(code) || isDigit(code) || (code >= 0x80 && code <= 0x97);
      letters += letter ? character : ' ';
    }
    std::string marks = spokenMarks(word);
    letters.erase(letters.find_last_not_of(' ') + 1);
    std::string piece = letters.substr(std::min(letters.find_first_not_of(' '), letters.size()));
    if (!marks.empty()) piece += (piece.empty() ? "" : ", ") + marks;
    if (!piece.empty()) spoken += (spoken.empty() ? "" : " ") + piece + ".";
    at = part.find_first_not_of(' ', end);
    if (at == std::string::npos) break;
  }
  return spoken;
}

std::string spacedKeys(std::string_view keys) {
  std::string spaced;
  for (char key : keys) {
    if (!spaced.empty()) spaced += ' ';
    auto code = static_cast<std::uint8_t>(key);
    bool letter = isSmallLetter(code) || (code >= 0x80 && code <= 0x97);
    spaced += letter ? std::string(1, key) : spokenKeyName(std::string_view(&key, 1));
  }
  return spaced;
}

}  // namespace quarvento
