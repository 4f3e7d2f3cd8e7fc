/*
 * Looks up a key's names in one constant table and chooses the text to write for it. The written
 * forms build on the lookup: a key as read is first sorted by its length, then a single character
 * gets its written name or, without one, its own sign converted to UTF-8.
 */
#include "keys/named_keys.h"

#include <array>

#include "text/cp437.h"

namespace quarvento {
namespace {

// Code page 437 for the accented letters and the signs of the Italian keyboard.
constexpr std::array kNamedKeys{
    NamedKey{' ', "lo ", "spazio", "spazio"},
    NamedKey{',', "la ", "virgola", "virgola"},
    NamedKey{'.', "il ", "punto", "punto"},
    NamedKey{'\'', "l'", "apostrofo", "apostrofo"},
    NamedKey{';', "il ", "punto e virgola", ""},
    NamedKey{':', "i ", "due punti", ""},
    NamedKey{'!', "il ", "punto esclamativo", ""},
    NamedKey{'?', "il ", "punto interrogativo", ""},
    NamedKey{'"', "le ", "virgolette", ""},
    NamedKey{'-', "il ", "trattino", ""},
    NamedKey{'_', "il ", "trattino basso", ""},
    NamedKey{'(', "la ", "parentesi aperta", ""},
    NamedKey{')', "la ", "parentesi chiusa", ""},
    NamedKey{'[', "la ", "parentesi quadra aperta", ""},
    NamedKey{']', "la ", "parentesi quadra chiusa", ""},
    NamedKey{'{', "la ", "parentesi graffa aperta", ""},
    NamedKey{'}', "la ", "parentesi graffa chiusa", ""},
    NamedKey{'/', "la ", "barra", ""},
    NamedKey{'\\', "la ", "barra rovesciata", ""},
    NamedKey{'|', "la ", "barra verticale", ""},
    NamedKey{'+', "il ", "pi\x97", ""},
    NamedKey{'*', "l'", "asterisco", ""},
    NamedKey{'=', "l'", "uguale", ""},
    NamedKey{'<', "il ", "minore", ""},
    NamedKey{'>', "il ", "maggiore", ""},
    NamedKey{'@', "la ", "chiocciola", ""},
    NamedKey{'#', "il ", "cancelletto", ""},
    NamedKey{'$', "il ", "dollaro", ""},
    NamedKey{'%', "il ", "percento", ""},
    NamedKey{'&', "la ", "e commerciale", ""},
    NamedKey{'^', "l'", "accento circonflesso", ""},
    NamedKey{'~', "la ", "tilde", ""},
    NamedKey{'`', "l'", "accento grave", ""},
    NamedKey{0x8A, "la ", "e accentata", ""},
    NamedKey{0x82, "la ", "e con accento acuto", ""},
    NamedKey{0x85, "la ", "a accentata", ""},
    NamedKey{0x8D, "la ", "i accentata", ""},
    NamedKey{0x95, "la ", "o accentata", ""},
    NamedKey{0x97, "la ", "u accentata", ""},
    NamedKey{0x87, "la ", "c cediglia", ""},
    NamedKey{0x9C, "la ", "sterlina", ""},
    NamedKey{0xF8, "il ", "simbolo di grado", ""},
    NamedKey{0x15, "il ", "simbolo di paragrafo", ""},
    // The written Enter is the key's own label.
    NamedKey{'\r', "l'", "invio", "Invio"},
    NamedKey{'\t', "il ", "tab", ""},
    NamedKey{0x1B, "l'", "esc", ""},
    NamedKey{0x08, "il ", "cancella", ""},
};

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const NamedKey* namedKey(char cp437Key) {
  // Where char is signed, '\x8A' is -118 and would never equal the table's 138; the cast brings
  // both to the range 0 to 255.
  auto code = static_cast<std::uint8_t>(cp437Key);
  for (const NamedKey& key : kNamedKeys)
    if (key.code == code) return &key;
  return nullptr;
}

std::string writtenKeyName(char cp437Key) {
  const NamedKey* named = namedKey(cp437Key);
  // Two cases fall through to the sign itself: a key not in the table, such as 'a', and one whose
  // written name is empty, such as ';', which has only a spoken one. ',' stops here with
  // "virgola".
  if (named != nullptr && !named->written.empty()) return std::string(named->written);
  // The length 1 is given because a lone char has no terminating zero after it.
  return cp437::toUtf8(std::string_view(&cp437Key, 1));
}

std::string writtenPressedKeyName(std::string_view cp437Key) {
  // The size is tested before the first character is read, so an empty key is also "tasto
  // speciale" and not a read past the end.
  return cp437Key.size() == 1 ? writtenKeyName(cp437Key[0]) : "tasto speciale";
}

}  // namespace quarvento
