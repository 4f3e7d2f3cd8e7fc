#include "session/lesson_phrases.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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

// The number written at the start of a text, 0 when there is none.
double leadingNumber(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  text.remove_prefix(start);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (result.ec != std::errc{} || !std::isfinite(value)) return 0;
  return value;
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

LessonPhrases readLessonPhrases(Console& console, int lesson) {
  std::string name = phraseFileNameFor(lesson);
  try {
    TextFile file = openPhraseFile(console, name);
    return readPhrases(file);
  } catch (ConsoleError& failure) {
    if (failure.errorNumber == error::kInputPastEnd) failure.detail = "nessuna frase nel file";
    if (failure.errorNumber == error::kFileNotFound) failure.detail = "manca il file delle frasi";
    failure.location = location::kReadingPhrases;
    throw;
  }
}

void loadLessonPhrases(ProgramState& state) {
  state.phraseFileName = phraseFileNameFor(state.lessonNumber);
  state.lessonPhrases = readLessonPhrases(state.console, state.lessonNumber);
}

std::optional<int> lessonFromAnswer(std::string_view answer) {
  double lesson = std::round(leadingNumber(answer));
  if (lesson < 1 || lesson > kLessonCount) return std::nullopt;
  return static_cast<int>(lesson);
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
