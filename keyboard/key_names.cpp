/*
 * Turns keys into Italian words for a synthesiser, one at a time or over a whole phrase. Bytes are
 * taken as unsigned, so that the accented letters of code page 437, from 0x80 up, compare and
 * print as positive codes. The phrase functions leave the wording of signs to spokenKeyName, so a
 * name changed there changes in them too.
 */
#include "keyboard/key_names.h"

#include <algorithm>
#include <cstdint>

#include "keys/named_keys.h"

namespace quarvento {

namespace {

bool isCapital(std::uint8_t code) { return code >= 'A' && code <= 'Z'; }
bool isSmallLetter(std::uint8_t code) { return code >= 'a' && code <= 'z'; }
bool isDigit(std::uint8_t code) { return code >= '0' && code <= '9'; }

}  // namespace

// Capitals are settled before the table is asked, and the table before plain letters and digits,
// so a table entry for one of those would win.
std::string spokenKeyName(std::string_view key) {
  if (key.size() != 1) return "un tasto speciale";
  auto code = static_cast<std::uint8_t>(key[0]);
  if (isCapital(code)) return std::string(key) + " maiuscola";
  if (const NamedKey* named = namedKey(key[0])) return std::string(named->spoken);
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
    // Nothing is put between the two, so the table's article must bring its own blank or
    // apostrophe.
    if (const NamedKey* named = namedKey(key[0])) return std::string(named->article) + std::string(named->spoken);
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

// Unlike spokenMarks, this counts the space among the keys to be named.
bool confirmedByName(char key) {
  auto code = static_cast<std::uint8_t>(key);
  return !(isSmallLetter(code) || isDigit(code) || code == kEnter);
}

std::string spokenPhrasePart(std::string_view part) {
  std::string spoken;
  std::size_t at = 0;
  if (!part.empty() && part[0] == ' ') {
    spoken = "spazio.";
    // A part of blanks alone gives npos here, which skips the loop and leaves just "spazio."
    at = part.find_first_not_of(' ');
  }
  while (at < part.size()) {
    std::size_t end = std::min(part.find(' ', at), part.size());
    std::string_view word = part.substr(at, end - at);
    std::string letters;
    for (char character : word) {
      auto code = static_cast<std::uint8_t>(character);
      bool letter = isSmallLetter(code) || isCapital(code) || isDigit(code) || (code >= 0x80 && code <= 0x97);
      // A sign becomes a blank instead of vanishing, so that "l'aria," is said as "l aria,
      // apostrofo, virgola."
      letters += letter ? character : ' ';
    }
    std::string marks = spokenMarks(word);
    // In a word without letters find_last_not_of gives npos, and npos + 1 wraps to 0: all is
    // erased and the marks stand alone.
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
