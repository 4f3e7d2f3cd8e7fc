#pragma once
// Keys named in words for the speech variant: a synthesiser says nothing for "," "." "'"
// and sounds "F" like "f" and "ì" like "i", so wherever one key is to be heard it is named.

#include <string>
#include <string_view>

#include "console/key.h"

namespace quarvento {

// "d", "A maiuscola", "o accentata", "virgola", "spazio", "invio"; a key of two characters
// (a cursor or function key) as "un tasto speciale". The key is as read (code page 437).
std::string spokenKeyName(std::string_view key);
std::string spokenKeyName(Key key);

// The name with its article, to follow "ci vuole": "la d", "il punto", "l'apostrofo".
std::string spokenKeyWithArticle(std::string_view key);

// The characters of a phrase that a synthesiser reading it would leave out or blur
// (capitals, accented letters, punctuation), named in order: "M maiuscola, virgola,
// punto"; empty when there are none.
std::string spokenMarks(std::string_view phrase);

// A piece of a phrase as a synthesiser is to say it, from where the pupil stands: each word
// as written, followed by its marks by name ("S\x8D, S maiuscola, i accentata, virgola."),
// the words apart by full stops; a space standing first is named.
std::string spokenPhrasePart(std::string_view part);

// Whether a right key needs its name after the reader's echo: a reader says a capital, an
// accented letter or a sign like its plain letter or in its own words, and a blank not at all.
bool confirmedByName(char key);

// Keys written together ("asdfl\x95,") spaced, so that they are read one by one, the signs
// named ("a s d f l \x95 virgola"); letters stay letters, so that a lesson's keys fit in two rows.
std::string spacedKeys(std::string_view keys);

}  // namespace quarvento
