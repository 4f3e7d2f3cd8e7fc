#pragma once
// The lesson phrase files LIV01.FRA .. LIV28.FRA: one quoted phrase per line, CR LF.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_file.h"
#include "session/program_state.h"

namespace quarvento {

std::string phraseFileNameFor(int lesson);

// Reads the file of the lesson into the session's lessonPhrases; a lesson missing from the
// current directory is read from the copy built into the program. A file that cannot be
// read (missing in both places, empty, unreadable) fails with its name and the
// phrase-reading location, for the program's failure path.
void loadLessonPhrases(Session& session, int lesson);

// The phrases of a lesson's file, read as loadLessonPhrases reads them, failing the same way.
LessonPhrases readLessonPhrases(Console& console, int lesson);

// The reading rules, the same for a file on disk and a built-in one: every line is a
// phrase without its first and last characters, the end is tested after each line, and
// no more than kMaxPhrases are held. An empty file fails as a read past its end.
LessonPhrases readPhrases(TextFile& file);

// The file holding these phrases, each in quotes on a line of its own, to be saved whole.
TextFile lessonFileHolding(std::string_view cp437Name, const std::vector<std::string>& phrases);

// The lesson an answer names: the number at its start (after blanks; an optional sign,
// digits, an optional decimal part, no exponent), rounded to the nearest whole number with
// halves away from zero, when that lies from 1 to 28.
std::optional<int> lessonFromAnswer(std::string_view answer);

// Why an answer is no lesson, and which are: "Lezione 40: non c'\x8A, scegli da 1 a 28".
std::string refusedLessonText(std::string_view answer);

// Chooses a held phrase at random into currentPhrase (Enter appended in lesson 28).
void drawPhrase(Session& session, int lesson);

// The 0-based place of the phrase a random unit in [0, 1) chooses among phraseCount.
int chosenPhraseIndex(double randomUnit, int phraseCount);

}  // namespace quarvento
