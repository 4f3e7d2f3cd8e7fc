// The delivered lesson files, read as the program reads them: their form, and phrases a
// pupil can type with the keys taught so far.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "data/built_in_lessons.h"
#include "session/key_table.h"
#include "session/lesson_phrases.h"
#include "tests/navigation/lesson_problems.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;
using testing::TemporaryDirectory;
using testing::writeFileBytes;
using Phrases = std::vector<std::string>;
using testing::joined;
using testing::Problems;
using testing::shown;
using testing::shownCharacter;

// Measured in code-page-437 bytes, where é is a single byte, so size() counts characters. A phrase
// of 35 passes and one of 36 fails.
constexpr std::size_t kLongestPhrase = 35;
// The upper bound is not set here: formProblems takes kMaxPhrases from the program, so the range
// follows what the program can hold.
constexpr int kFewestPhrases = 20;
// With 20 phrases the share asks for 16 that hold the new key: 16 pass, 15 do not.
constexpr double kLeastShareWithNewKey = 0.8;

// The hands that type the letters: the Shift lessons pair each capital with the other hand's
// Shift, so lesson 26 (right Shift) brings the capitals of the left hand's letters and lesson 27
// (left Shift) those of the right hand's, H and Y among them, é, the Shift of è, and the
// question mark, the Shift of the apostrophe.
constexpr std::string_view kLeftHandLetters = "qwertasdfgzxcvb";
constexpr char kAcuteE = '\x82';
constexpr char kQuestionMark = '?';

// These two marks are listed by hand because the 'A' to 'a' arithmetic of isCapitalOfATaughtLetter
// cannot reach them.
bool isShiftOfARightHandMark(char c) { return c == kAcuteE || c == kQuestionMark; }

// A capital counts only if its small letter is somewhere in keyOrder, whichever lesson brings it.
// 'Y' becomes 'y', which no lesson teaches, so 'Y' is refused even in lesson 27, as a case below
// expects.
bool isCapitalOfATaughtLetter(char c) {
  return c >= 'A' && c <= 'Z' &&
         keyOrder.find(static_cast<char>(c - 'A' + 'a')) != std::string_view::npos;
}

// Both conditions are needed: kLeftHandLetters lists the whole left side of the keyboard,
// including letters that keyOrder may lack.
bool isLeftHandCapital(char c) {
  return isCapitalOfATaughtLetter(c) &&
         kLeftHandLetters.find(static_cast<char>(c - 'A' + 'a')) != std::string_view::npos;
}

// Defined as what isLeftHandCapital leaves over, so each capital of a taught letter belongs to
// exactly one hand and no second list has to be kept in step.
bool isRightHandCapital(char c) { return isCapitalOfATaughtLetter(c) && !isLeftHandCapital(c); }

// Tells whether a pupil at this lesson can type the character. The answer widens with the lesson:
// in lesson 26 'D' passes as a left-hand capital while 'L' falls through to the last line and
// fails; from lesson 27 on 'L' passes too.
bool isTaught(char c, int lesson) {
  if (c == ' ') return true;
  // Before the Shift lessons the set is the earlier keys plus the lesson's own. From
  // kRightShiftLesson on the new key is no character of a phrase, so the whole of keyOrder is
  // taken instead.
  if (lesson < kRightShiftLesson)
    return (knownKeys(lesson) + newKey(lesson)).find(c) != std::string::npos;
  if (keyOrder.find(c) != std::string_view::npos || isLeftHandCapital(c)) return true;
  return lesson >= kLeftShiftLesson && (isRightHandCapital(c) || isShiftOfARightHandMark(c));
}

// Lesson 1 brings the space bar; lesson 28 brings Enter, which the program adds itself.
bool holdsNewKey(const std::string& phrase, int lesson) {
  // Takes a plain function pointer, so both the named predicates above and the lambda below fit,
  // the latter only as long as it captures nothing.
  auto holdsAny = [&](bool (*isWanted)(char)) {
    return std::any_of(phrase.begin(), phrase.end(), isWanted);
  };
  if (lesson == 1) return phrase.find(' ') != std::string::npos;
  if (lesson == kRightShiftLesson) return holdsAny(isLeftHandCapital);
  if (lesson == kLeftShiftLesson)
    return holdsAny([](char c) { return isRightHandCapital(c) || isShiftOfARightHandMark(c); });
  if (lesson == kEnterLesson) return true;
  // An ordinary lesson needs its new key just once in the phrase. In lesson 2 "la saga" counts
  // because of its g, while "la as" does not.
  return phrase.find(newKey(lesson)) != std::string::npos;
}

// Every line a quoted phrase ending in CR LF, the last one too, and nothing after it.
Problems formProblems(int lesson, const std::string& bytes, std::vector<std::string>& lines) {
  // Besides returning the problems, this appends to `lines` each line without its CR LF but with
  // its quotes. lessonProblems compares those lines with what the program loaded, so malformed
  // lines are kept too.
  std::string where = "lesson " + std::to_string(lesson);
  Problems problems;
  // The size test comes first because size() - 2 would wrap round on a shorter file and compare
  // would throw. An empty file is reported here and again by the count below.
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)
    problems.push_back(where + ": the last line does not end in CR LF");
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    // Text after the last CR LF is still taken as a line, and start then passes the end and stops
    // the loop.
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    std::string atLine = where + ", line " + std::to_string(k + 1);
    // Empty lines are told apart first, so they get one message and front() and back() are not
    // called on them. The size test below refuses a line that is a single quote mark, which would
    // otherwise serve as both its own opening and closing quote.
    if (line.empty()) {
      problems.push_back(atLine + ": an empty line");
    } else if (line.size() < 2 || line.front() != '"' || line.back() != '"') {
      problems.push_back(atLine + ": " + shown(line) + " is not between double quotes");
    }
    // Only the pair CR LF splits lines, so "la sa", LF, "la as" stays one line that begins and
    // ends with a quote. The check above accepts it, and this one catches it.
    if (line.find_first_of("\r\n") != std::string::npos)
      problems.push_back(atLine + ": a lone CR or LF inside the line");
  }
  int count = static_cast<int>(lines.size());
  if (count < kFewestPhrases || count > kMaxPhrases)
    problems.push_back(where + ": " + std::to_string(count) + " phrases, not " +
                       std::to_string(kFewestPhrases) + " to " + std::to_string(kMaxPhrases));
  return problems;
}

// What is wrong with a lesson file, given its bytes and the phrases the program read from it.
Problems lessonProblems(int lesson, const std::string& bytes, const Phrases& phrases) {
  std::vector<std::string> lines;
  Problems problems = formProblems(lesson, bytes, lines);
  std::string where = "lesson " + std::to_string(lesson);
  Phrases quotedContents;
  // A line too short to hold two quotes stands for an empty phrase; on an empty line substr(1)
  // would throw.
  for (const std::string& line : lines)
    quotedContents.push_back(line.size() < 2 ? "" : line.substr(1, line.size() - 2));
  // Compares contents and order as well as the count, so a phrase that was dropped, moved or
  // altered in loading shows up here. A file of 41 phrases does, because the program keeps 40.
  if (phrases != quotedContents)
    problems.push_back(where + ": the program holds " + std::to_string(phrases.size()) + " of " +
                       std::to_string(lines.size()) + " lines, or not as written");

  std::set<std::string> seen;
  int withNewKey = 0;
  // From here on the phrases checked are those the program loaded, not the lines of the file.
  for (const std::string& phrase : phrases) {
    std::string atPhrase = where + ", phrase " + shown(phrase);
    if (phrase.size() > kLongestPhrase)
      problems.push_back(atPhrase + ": " + std::to_string(phrase.size()) +
                         " characters, more than " + std::to_string(kLongestPhrase));
    // The empty test must stay first: front() and back() are undefined on an empty string.
    if (phrase.empty() || phrase.front() == ' ' || phrase.back() == ' ' ||
        phrase.find("  ") != std::string::npos)
      problems.push_back(atPhrase + ": empty, or a blank at an end, or two blanks running");
    // Each occurrence is reported, so an untaught character that stands twice in a phrase gives
    // two messages.
    for (char c : phrase)
      if (!isTaught(c, lesson))
        problems.push_back(atPhrase + ": " + shownCharacter(c) + " is not taught by " + where);
    if (!seen.insert(phrase).second) problems.push_back(atPhrase + ": appears more than once");
    if (holdsNewKey(phrase, lesson)) ++withNewKey;
  }
  // One phrase with g among 21 gives 1 < 16.8, hence the message "only 1 of 21".
  if (!phrases.empty() && withNewKey < kLeastShareWithNewKey * static_cast<double>(phrases.size()))
    problems.push_back(where + ": only " + std::to_string(withNewKey) + " of " +
                       std::to_string(phrases.size()) + " phrases hold the new key");
  return problems;
}

// Which copy is loaded depends on the directory the caller has prepared: a lesson file written
// there is read, and an empty directory leaves the built-in one. Each call builds a new program,
// so no phrases carry over from the lesson before.
Phrases readAsTheProgramDoes(int lesson) {
  HeadlessProgram program;
  program.state.pupil.lessonNumber = static_cast<std::int16_t>(lesson);
  loadLessonPhrases(program.state.session, program.state.pupil.lessonNumber);
  return program.state.session.lessonPhrases.phrases;
}

TEST(DeliveredLessonFiles, HoldTypeablePhrasesOfTheKeysTaughtSoFar) {
  TemporaryDirectory emptyDirectory;  // nothing here: the program reads its built-in copies
  for (int lesson = 1; lesson <= kLessonCount; ++lesson) {
    std::optional<std::string_view> bytes = builtInLessonFile(phraseFileNameFor(lesson));
    // An assertion that ends the test, since the optional is dereferenced below. The expectation
    // at the end of the loop lets the remaining lessons be checked after a failure.
    ASSERT_TRUE(bytes) << phraseFileNameFor(lesson) << " is not delivered";
    Phrases phrases = readAsTheProgramDoes(lesson);
    Problems problems = lessonProblems(lesson, std::string(*bytes), phrases);
    EXPECT_TRUE(problems.empty()) << joined(problems);
  }
}

// The checks above, shown to catch each fault on small files of its own.
std::string fileOf(const Phrases& phrases) {
  std::string bytes;
  for (const std::string& phrase : phrases) bytes += "\"" + phrase + "\"\r\n";
  return bytes;
}

// Five first letters by four second ones give exactly kFewestPhrases different phrases, from "la
// as" to "la ll", each with the blank that lesson 1 counts as its new key. Removing one is enough
// to make a file too short.
Phrases twentyPhrasesOfLessonOne() {
  Phrases phrases;
  for (char first : std::string("asdfl"))
    for (char second : std::string("sdfl")) phrases.push_back(std::string("la ") + first + second);
  return phrases;
}

// Works on its own copy and keeps the count at 20, so the count check stays quiet and the replaced
// phrase alone brings in the fault.
Phrases replacingFirst(Phrases phrases, const std::string& phrase) {
  phrases.front() = phrase;
  return phrases;
}

// Grows the file to 21 phrases, still within the range.
Phrases adding(Phrases phrases, const std::string& phrase) {
  phrases.push_back(phrase);
  return phrases;
}

TEST(LessonFileChecks, NameTheLessonThePhraseAndTheFault) {
  const Phrases good = twentyPhrasesOfLessonOne();
  // "Da la as" holds D, a left-hand capital, so every phrase has the new key of lesson 26. The
  // questions below do the same for lesson 27 with L and the question mark.
  Phrases capitals;
  for (const std::string& phrase : good) capitals.push_back("Da " + phrase);
  Phrases questions;
  for (const std::string& phrase : good) questions.push_back("Lo " + phrase + "?");
  // 20 phrases, the same 20 with an a added, and "alla" make 41 different ones, one more than the
  // program holds.
  Phrases fortyOne = good;
  for (const std::string& phrase : good) fortyOne.push_back(phrase + "a");
  fortyOne.push_back("alla");
  struct Case {
    const char* what;
    int lesson;
    std::string bytes;
    // Otherwise a piece of text to be found among the problems, which may include others. The Y
    // case of lesson 27 also reports too few phrases with the new key, because the D of its other
    // phrases belongs to lesson 26.
    std::string expected;  // empty: no problem at all
  };
  const Case cases[] = {
      {"a good file", 1, fileOf(good), ""},
      {"the same keys a lesson later", 2, fileOf(adding(good, "la saga")),
       "only 1 of 21 phrases hold the new key"},
      {"a key not yet taught", 1, fileOf(replacingFirst(good, "la casa")),
       "lesson 1, phrase \"la casa\": 'c' (code 99) is not taught by lesson 1"},
      {"é before the left Shift", 26, fileOf(replacingFirst(capitals, "Da perch\x82")),
       "lesson 26, phrase \"Da perché\": 'é' (code 130) is not taught by lesson 26"},
      {"é and the capitals of the right hand with the left Shift", 27,
       fileOf(adding(capitals, "Ho Yo perch\x82")), "'Y' (code 89) is not taught by lesson 27"},
      {"the question mark before the left Shift", 26, fileOf(replacingFirst(capitals, "Da?")),
       "lesson 26, phrase \"Da?\": '?' (code 63) is not taught by lesson 26"},
      {"questions with the left Shift", 27, fileOf(questions), ""},
      {"a key never taught", 28, fileOf(adding(good, "gar\x87on")),
       "lesson 28, phrase \"garçon\": 'ç' (code 135) is not taught by lesson 28"},
      {"a capital of the left Shift in the right Shift lesson", 26,
       fileOf(replacingFirst(capitals, "Da la Luna")),
       "\"Da la Luna\": 'L' (code 76) is not taught by lesson 26"},
      {"a capital of the right Shift in its lesson", 26, fileOf(capitals), ""},
      {"too long", 1, fileOf(replacingFirst(good, "la salsa alla sala dalla falda salda")),
       "\"la salsa alla sala dalla falda salda\": 36 characters, more than 35"},
      {"a blank at the end", 1, fileOf(replacingFirst(good, "la sala ")), "a blank at an end"},
      {"twice", 1, fileOf(adding(good, good.back())), "phrase \"la ll\": appears more than once"},
      {"a trailing empty line", 1, fileOf(good) + "\r\n", "lesson 1, line 21: an empty line"},
      {"no CR LF after the last line", 1, fileOf(good).substr(0, fileOf(good).size() - 2),
       "the last line does not end in CR LF"},
      {"LF alone", 1, "\"la sa\"\n" + fileOf(good),
       "lesson 1, line 1: a lone CR or LF inside the line"},
      {"too few", 1, fileOf(Phrases(good.begin() + 1, good.end())),
       "lesson 1: 19 phrases, not 20 to 40"},
      {"too many to hold", 1, fileOf(fortyOne), "41 phrases, not 20 to 40"},
      {"more than the program holds", 1, fileOf(fortyOne), "the program holds 40 of 41 lines"},
  };
  for (const Case& c : cases) {
    // The directory must exist before the file is written, and the file before the program loads
    // it. A new directory for each case keeps one case's file from being read in the next.
    TemporaryDirectory directory;
    writeFileBytes(phraseFileNameFor(c.lesson), c.bytes);
    Problems problems = lessonProblems(c.lesson, c.bytes, readAsTheProgramDoes(c.lesson));
    if (c.expected.empty()) {
      EXPECT_TRUE(problems.empty()) << c.what << ":\n" << joined(problems);
    } else {
      EXPECT_NE(joined(problems).find(c.expected), std::string::npos)
          << c.what << ": expected \"" << c.expected << "\" among:\n"
          << joined(problems);
    }
  }
}

}  // namespace
}  // namespace quarvento
