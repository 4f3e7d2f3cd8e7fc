#pragma once
// Turns the bytes a terminal sends for typed keys into keys as the console hands them on:
// UTF-8 becomes code page 437 (ò is 149), cursor and function keys their PC scan codes,
// Enter is 13 whether the terminal sends CR or LF, Backspace is 8 whether it sends 127
// or 8. Pure: no terminal, no clock; the caller says when the input has gone quiet.

#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"
#include "terminal/terminal_charset.h"

namespace quarvento {

class KeyDecoder {
 public:
  explicit KeyDecoder(TerminalCharset charset = TerminalCharset::utf8) : charset_(charset) {}

  // The keys the bytes complete, in order. Bytes that begin a key but do not finish it
  // (Esc alone, half an escape sequence, part of a UTF-8 character) wait for more.
  std::vector<Key> feed(std::string_view bytes);

  // The input has been quiet for a while: what waits is read as typed keys, so a lone Esc
  // is the Esc key and an escape sequence cut short gives Esc and its characters.
  std::vector<Key> expire();

  // Whether bytes wait for the rest of their key (the caller then calls expire() after a
  // short quiet time).
  bool pending() const { return !pending_.empty(); }

 private:
  std::vector<Key> decode(bool inputQuiet);

  TerminalCharset charset_;
  std::string pending_;
  bool lastWasCarriageReturn_ = false;  // a CR LF pair is one Enter
  bool droppingSequence_ = false;       // inside a sequence too long to be a key
  bool escapeExpired_ = false;          // the last key was a lone Esc the quiet gave
};

}  // namespace quarvento
