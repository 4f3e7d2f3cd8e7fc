#pragma once
// The character set a terminal speaks, as its locale says: UTF-8, or one byte a character
// (ISO-8859-1 or -15, still found on older school machines). Keys are read and the screen
// is written in it; the program's own text stays code page 437.

#include <optional>
#include <string>
#include <string_view>

namespace quarvento {

enum class TerminalCharset { utf8, latin1, latin9 };

// The charset of the user's locale (LC_ALL, LC_CTYPE, LANG), the process's own left as it was.
TerminalCharset localeCharset();

// From a codeset name as nl_langinfo(CODESET) gives it; anything unknown is UTF-8.
TerminalCharset charsetFromCodeset(std::string_view codeset);

// The character a byte of a single-byte charset stands for (none for control bytes).
std::optional<char32_t> singleByteCharacter(unsigned char byte, TerminalCharset charset);

// Appends the character in the charset; what a single-byte charset lacks is drawn with a
// plain character that looks alike (box lines as - | +, shades as #), or '?'.
void appendInCharset(std::string& out, char32_t character, TerminalCharset charset);

}  // namespace quarvento
