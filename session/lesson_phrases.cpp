#include "session/lesson_phrases.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "console/cp437.h"

#include "data/built_in_lessons.h"
#include "session/failure_location.h"
#include "text/number_text.h"

namespace quarvento {
namespace {

// The quotes around a phrase, or whatever stands in their place; a lone character leaves
// nothing rather than less than nothing.
std::string withoutOuterCharacters(const std::string& line) {
  if (line.size() < 2) return {};
  return line.substr(1, line.size() - 2);
}

bool isValidUtf8WithMultibyte(std::string_view line) {
  bool multibyte = false;
  for (std::size_t i = 0; i < line.size();) {
    auto lead = static_cast<unsigned char>(line[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > line.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) return false;
    multibyte = multibyte || length > 1;
    i += length;
  }
  return multibyte;
}

// Latin-1 (or Windows-1252) as older editors save it: accented letters at 0xC0-0xFF, none of
// the code-page-437 letters at 0x80-0xBF.
bool looksLikeLatin1(std::string_view line) {
  bool high = false;
  for (unsigned char c : line) {
    if (c >= 0x80 && c < 0xC0) return false;
    high = high || c >= 0xC0;
  }
  return high;
}

// What word processors put where a keyboard has a plain key.
std::string withPlainPunctuation(std::string line) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kPlain{{
      {"\xEF\xBB\xBF", ""}, {"\xE2\x80\x98", "'"}, {"\xE2\x80\x99", "'"},
      {"\xE2\x80\x9C", "\""}, {"\xE2\x80\x9D", "\""}, {"\xE2\x80\x93", "-"},
      {"\xE2\x80\x94", "-"}, {"\xE2\x80\xA6", "..."}, {"\xC2\xA0", " "},
  }};
  for (auto [fancy, plain] : kPlain)
    for (std::size_t at = line.find(fancy); at != std::string::npos; at = line.find(fancy, at))
      line.replace(at, fancy.size(), plain);
  return line;
}

// A line as a teacher's editor may have saved it (UTF-8, Latin-1) in the program's code
// page 437; the delivered files are code page 437 already and stay byte for byte.
std::string lineInCodePage437(const std::string& line) {
  if (isValidUtf8WithMultibyte(line)) return cp437::fromUtf8(withPlainPunctuation(line));
  if (!looksLikeLatin1(line)) return line;
  std::string utf8;
  for (unsigned char c : line) cp437::appendUtf8(utf8, c);
  return cp437::fromUtf8(utf8);
}

// The keys of an Italian keyboard: printable ASCII and the accented and other letters it has.
bool typeableOnItalianKeyboard(unsigned char code) {
  static constexpr std::string_view kItalianExtras = "\x82\x85\x8A\x8D\x95\x97\x87\xF8\x15\x9C";
  return (code >= 32 && code <= 126) || kItalianExtras.find(static_cast<char>(code)) != std::string_view::npos;
}

// A phrase no keyboard can finish would trap the pupil: what no key types shows as '?'.
std::string typeableCopy(std::string phrase) {
  for (char& c : phrase)
    if (!typeableOnItalianKeyboard(static_cast<unsigned char>(c))) c = '?';
  return phrase;
}

// The lesson's file in the current directory, or else the built-in copy.
TextFile openPhraseFile(Storage& storage, const std::string& name) {
  try {
    return TextFile::read(storage, name);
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
  NumberRead read = readNumber(text, NumberForm::fixed);
  if (!read.ok || !std::isfinite(read.value)) return 0;
  return read.value;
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
    read.phrases.push_back(withoutOuterCharacters(lineInCodePage437(file.readLine())));
  } while (!file.atEnd() && read.phraseCount() < kMaxPhrases);
  return read;
}

TextFile lessonFileHolding(std::string_view cp437Name, const std::vector<std::string>& phrases) {
  TextFile file = TextFile::toWrite(cp437Name);
  for (const std::string& phrase : phrases) file.writeLine("\"" + phrase + "\"");
  return file;
}

LessonPhrases readLessonPhrases(Console& console, int lesson) {
  std::string name = phraseFileNameFor(lesson);
  try {
    TextFile file = openPhraseFile(console.storage(), name);
    return readPhrases(file);
  } catch (ConsoleError& failure) {
    if (failure.errorNumber == error::kInputPastEnd) failure.detail = "nessuna frase nel file";
    if (failure.errorNumber == error::kFileNotFound) failure.detail = "manca il file delle frasi";
    failure.location = location::kReadingPhrases;
    throw;
  }
}

void loadLessonPhrases(Session& session, int lesson) {
  session.phraseFileName = phraseFileNameFor(lesson);
  session.lessonPhrases = readLessonPhrases(session.console, lesson);
}

std::optional<int> lessonFromAnswer(std::string_view answer) {
  double lesson = std::round(leadingNumber(answer));
  if (lesson < 1 || lesson > kLessonCount) return std::nullopt;
  return static_cast<int>(lesson);
}

std::string refusedLessonText(std::string_view answer) {
  constexpr std::size_t kShownAnswer = 3;  // room in the dialog for the rest
  if (answer.empty()) return "Scrivi un numero da 1 a " + std::to_string(kLessonCount);
  std::string shown(answer.substr(0, kShownAnswer));
  return "Lezione " + shown + ": non c'\x8A, scegli da 1 a " + std::to_string(kLessonCount);
}

int chosenPhraseIndex(double randomUnit, int phraseCount) {
  int index = static_cast<int>(randomUnit * phraseCount);
  return std::clamp(index, 0, std::max(phraseCount - 1, 0));
}

void drawPhrase(Session& session, int lesson) {
  Console& console = session.console;
  console.randomize(console.clockSeconds());
  const LessonPhrases& held = session.lessonPhrases;
  int index = chosenPhraseIndex(console.randomUnit(), held.phraseCount());
  session.currentPhrase = held.phrases.empty() ? std::string() : typeableCopy(held.phrases[index]);
  if (lesson == kEnterLesson) session.currentPhrase += '\r';
}

}  // namespace quarvento
