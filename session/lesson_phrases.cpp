#include "session/lesson_phrases.h"

#include <algorithm>
#include <charconv>

#include "data/built_in_lessons.h"
#include "session/failure_location.h"

namespace quarvento {
namespace {

// The quotes around a phrase, or whatever stands in their place; a lone character leaves
// nothing rather than less than nothing.
std::string withoutOuterCharacters(const std::string& line) {
  if (line.size() < 2) return {};
  return line.substr(1, line.size() - 2);
}

// The lesson's file in the current directory, or else the built-in copy.
TextFile openPhraseFile(Console& console, const std::string& name) {
  try {
    return console.readTextFile(name);
  } catch (const ConsoleError& failure) {
    if (failure.errorNumber != error::kFileNotFound) throw;
    std::optional<std::string_view> builtIn = builtInLessonFile(name);
    if (!builtIn) throw;
    return TextFile::fromBytes(name, std::string(*builtIn));
  }
}

}  // namespace

std::string phraseFileNameFor(int lesson) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, lesson + 1000);
  return "LIV" + std::string(result.ptr - 2, result.ptr) + ".FRA";
}

LessonPhrases readPhrases(TextFile& file) {
  LessonPhrases read;
  // A file longer than the table can hold gives its first kMaxPhrases phrases; the rest
  // is left unread and the file itself untouched.
  do {
    read.phrases.push_back(withoutOuterCharacters(file.readLine()));
  } while (!file.atEnd() && read.phraseCount() < kMaxPhrases);
  return read;
}

void loadLessonPhrases(ProgramState& state) {
  state.phraseFileName = phraseFileNameFor(state.lessonNumber);
  try {
    TextFile file = openPhraseFile(state.console, state.phraseFileName);
    state.lessonPhrases = readPhrases(file);
  } catch (ConsoleError& failure) {
    if (failure.errorNumber == error::kInputPastEnd) failure.detail = "nessuna frase nel file";
    if (failure.errorNumber == error::kFileNotFound) failure.detail = "manca il file delle frasi";
    failure.location = location::kReadingPhrases;
    throw;
  }
}

int chosenPhraseIndex(double randomUnit, int phraseCount) {
  int index = static_cast<int>(randomUnit * phraseCount);
  return std::clamp(index, 0, std::max(phraseCount - 1, 0));
}

void drawPhrase(ProgramState& state) {
  Console& console = state.console;
  console.randomize(console.clockSeconds());
  const LessonPhrases& held = state.lessonPhrases;
  int index = chosenPhraseIndex(console.randomUnit(), held.phraseCount());
  state.currentPhrase = held.phrases.empty() ? std::string() : held.phrases[index];
  if (state.lessonNumber == kEnterLesson) state.currentPhrase += '\r';
}

}  // namespace quarvento
