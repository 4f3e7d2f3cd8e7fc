#pragma once
// The keys with a name of their own, once: as the speech variant says them (a synthesiser
// says nothing for "," or "'") and as the register writes them (a lone "." or a blank is
// easily missed in a table).

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvento {

struct NamedKey {
  std::uint8_t code;         // code page 437
  std::string_view article;  // with its blank, or "l'"
  std::string_view spoken;
  std::string_view written;  // empty: the register writes the sign itself
};

// The key's names, or nothing for a letter, a digit or a key without a name.
const NamedKey* namedKey(char cp437Key);

// "spazio", "Invio", "virgola", "punto", "apostrofo", or the character itself (UTF-8).
std::string writtenKeyName(char cp437Key);
// The same for a key as read: a function or cursor key (two characters) is "tasto speciale".
std::string writtenPressedKeyName(std::string_view cp437Key);

}  // namespace quarvento
