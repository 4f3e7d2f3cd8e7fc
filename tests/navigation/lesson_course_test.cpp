// The delivered lessons read as one course: Italian words, phrases that grow longer, the new key
// practised more than once, the accents and marks kept in use, no phrase given twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "data/built_in_lessons.h"
#include "session/key_table.h"
#include "session/lesson_phrases.h"
#include "session/program_state.h"
#include "tests/navigation/lesson_problems.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;
using Phrases = std::vector<std::string>;
using Course = std::vector<Phrases>;  // lesson n at n - 1, phrases in code page 437
using testing::joined;
using testing::Problems;
using testing::shown;
using testing::shownCharacter;

// The macro is supplied by the build and names the directory of the word lists.
const std::filesystem::path kTestData = QUARVENTO_LESSON_TEST_DATA;
constexpr std::string_view kItalianDictionary = "/usr/share/hunspell/it_IT.dic";

// The leeway applies on both sides of the aim, so an aim of 19 accepts means from 16 to 22.
constexpr double kMeanLengthLeeway = 3.0;
constexpr double kMeanLengthSetback = 2.0;  // how far a lesson's mean may fall below the last one
constexpr int kFirstRepeatLesson = 4;       // before it, too few words hold the new key twice
constexpr int kLastAccentLesson = 22;       // ì; the marks and the Shifts follow
constexpr int kFirstReviewLesson = 18;
constexpr int kLeastAccentUses = 3;
constexpr int kLeastMarkUses = 2;
constexpr int kFirstTwoSentenceLesson = 27;
constexpr int kLeastTwoSentencePhrases = 5;
constexpr std::string_view kAccentedLetters = "\x95\x85\x97\x8A\x8D";  // ò à ù è ì

std::string where(int lesson) { return "lesson " + std::to_string(lesson); }

std::string decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// About 18 characters by lesson 5, 25 from lesson 12 to 20, 28 to 33 from lesson 23 on.
double aimedMeanLength(int lesson) {
  // The pieces meet at lessons 5, 12 and 20: lesson 1 aims at 13.0, lesson 5 at 18.0, lesson 12 at
  // 25.0 and lesson 22 at 28.5. From lesson 23 on the aim stays at 30.5.
  if (lesson <= 5) return 13.0 + (lesson - 1) * 1.25;
  if (lesson <= 12) return 18.0 + (lesson - 5);
  if (lesson <= 20) return 25.0;
  if (lesson <= 22) return 25.0 + (lesson - 20) * 1.75;
  return 30.5;
}

double meanLength(const Phrases& phrases) {
  if (phrases.empty()) return 0.0;
  std::size_t characters = 0;
  // In code page 437 a character is one byte, so size() counts characters; in UTF-8 each accented
  // letter would count twice.
  for (const std::string& phrase : phrases) characters += phrase.size();
  return static_cast<double>(characters) / static_cast<double>(phrases.size());
}

Problems lengthProblems(const Course& course) {
  Problems problems;
  for (int lesson = 1; lesson <= static_cast<int>(course.size()); ++lesson) {
    double mean = meanLength(course[lesson - 1]);
    double low = aimedMeanLength(lesson) - kMeanLengthLeeway;
    double high = aimedMeanLength(lesson) + kMeanLengthLeeway;
    // The two checks are independent, so one short lesson can be reported twice: once against its
    // own aim and once against the lesson before it.
    if (mean < low || mean > high)
      problems.push_back(where(lesson) + ": phrases of " + decimal(mean) +
                         " characters on average, not " + decimal(low) + " to " + decimal(high));
    if (lesson > 1) {
      double before = meanLength(course[lesson - 2]);
      if (mean < before - kMeanLengthSetback)
        problems.push_back(where(lesson) + ": phrases of " + decimal(mean) +
                           " characters on average, shorter than the " + decimal(before) +
                           " of " + where(lesson - 1));
    }
  }
  return problems;
}

// A third of the phrases of a letter's lesson hold that letter two times or more.
Problems repeatProblems(const Course& course) {
  Problems problems;
  // The smaller of the two bounds lets the small courses of the tests below be checked without
  // reading past their end.
  int last = std::min(static_cast<int>(course.size()), kLastAccentLesson);
  for (int lesson = kFirstRepeatLesson; lesson <= last; ++lesson) {
    const Phrases& phrases = course[lesson - 1];
    char key = newKey(lesson).front();
    auto holdsTwice = [key](const std::string& phrase) {
      return std::count(phrase.begin(), phrase.end(), key) >= 2;
    };
    auto often = std::count_if(phrases.begin(), phrases.end(), holdsTwice);
    // Multiplying avoids a rounded third: 1 of 3 phrases is enough (3 < 3 is false), 1 of 4 is not
    // (3 < 4). A lesson without phrases is not reported here.
    if (3 * often < static_cast<long>(phrases.size()))
      problems.push_back(where(lesson) + ": " + std::to_string(often) + " of " +
                         std::to_string(phrases.size()) + " phrases hold " + shownCharacter(key) +
                         " twice or more, fewer than a third");
  }
  return problems;
}

int usesIn(const Phrases& phrases, char c) {
  int uses = 0;
  for (const std::string& phrase : phrases)
    uses += static_cast<int>(std::count(phrase.begin(), phrase.end(), c));
  return uses;
}

// Once taught, each accented letter comes back in every lesson; the comma and the apostrophe
// are kept in use in the Shift and Enter lessons.
Problems reviewProblems(const Course& course) {
  Problems problems;
  auto expectUses = [&](int lesson, char c, int least) {
    int uses = usesIn(course[lesson - 1], c);
    if (uses < least)
      problems.push_back(where(lesson) + ": " + shownCharacter(c) + " typed " +
                         std::to_string(uses) + " times, fewer than " + std::to_string(least));
  };
  for (int lesson = kFirstReviewLesson; lesson <= static_cast<int>(course.size()); ++lesson) {
    // Lesson 1 teaches five letters and each later one adds a key, so the first lesson + 4 entries
    // of keyOrder are those known by then. In lesson 20 that is 24 keys, with ù included and è not
    // yet, so è is not asked for.
    for (char accented : kAccentedLetters)
      if (keyOrder.substr(0, lesson + 4).find(accented) != std::string_view::npos)
        expectUses(lesson, accented, kLeastAccentUses);
    if (lesson >= kRightShiftLesson) {
      expectUses(lesson, ',', kLeastMarkUses);
      expectUses(lesson, '\'', kLeastMarkUses);
    }
  }
  return problems;
}

bool holdsTwoSentences(const std::string& phrase) {
  // The first full stop followed by a blank decides, and a capital from A to Z must come after it:
  // "Piove. Resto" counts, "Piove. resto" does not. The length is tested before the character is
  // read, since a phrase may end in that blank.
  std::size_t stop = phrase.find(". ");
  return stop != std::string::npos && stop + 2 < phrase.size() && phrase[stop + 2] >= 'A' &&
         phrase[stop + 2] <= 'Z';
}

Problems twoSentenceProblems(const Course& course) {
  Problems problems;
  for (int lesson = kFirstTwoSentenceLesson; lesson <= static_cast<int>(course.size());
       ++lesson) {
    const Phrases& phrases = course[lesson - 1];
    auto count = std::count_if(phrases.begin(), phrases.end(), holdsTwoSentences);
    if (count < kLeastTwoSentencePhrases)
      problems.push_back(where(lesson) + ": " + std::to_string(count) +
                         " phrases of two sentences (\". \" and a capital), fewer than " +
                         std::to_string(kLeastTwoSentencePhrases));
  }
  return problems;
}

Problems sharedPhraseProblems(const Course& course) {
  Problems problems;
  std::map<std::string, int> firstLesson;
  // The set folds repeats within one lesson together, so a phrase is reported once for each later
  // lesson that holds it.
  for (int lesson = 1; lesson <= static_cast<int>(course.size()); ++lesson)
    for (const std::string& phrase : std::set<std::string>(course[lesson - 1].begin(),
                                                           course[lesson - 1].end())) {
      // When the phrase is already in the map, emplace leaves the entry alone, so later lessons
      // are all compared with the first one that gave it.
      auto [place, isNew] = firstLesson.emplace(phrase, lesson);
      if (!isNew)
        problems.push_back(where(lesson) + ", phrase " + shown(phrase) + ": already in " +
                           where(place->second));
    }
  return problems;
}

// The words of a phrase as a dictionary looks them up: an elided word keeps its apostrophe
// ("dell'" and "acqua"), the comma and full stop after a word are left out.
std::vector<std::string> wordsOf(const std::string& phrase) {
  std::vector<std::string> words;
  std::istringstream blankSeparated(phrase);
  std::string word;
  while (blankSeparated >> word) {
    while (!word.empty() && (word.back() == ',' || word.back() == '.')) word.pop_back();
    // Words are cut after each apostrophe, which stays with the part before it: "dell'orto" gives
    // "dell'" and "orto". In "po'." the full stop has gone already, the cut falls at the end, and
    // nothing remains to add.
    std::size_t start = 0;
    for (std::size_t apostrophe = word.find('\''); apostrophe != std::string::npos;
         apostrophe = word.find('\'', start)) {
      words.push_back(word.substr(start, apostrophe + 1 - start));
      start = apostrophe + 1;
    }
    if (start < word.size()) words.push_back(word.substr(start));
  }
  return words;
}

std::string withSmallInitial(std::string word) {
  // In ASCII a small letter is its capital plus 32. Letters outside A to Z, the accented ones
  // included, are returned unchanged.
  if (!word.empty() && word[0] >= 'A' && word[0] <= 'Z') word[0] = static_cast<char>(word[0] + 32);
  return word;
}

// Words the dictionary lacks that the lessons may use: one a line in UTF-8, '#' starts a note.
std::set<std::string> acceptedWordsIn(const std::filesystem::path& file) {
  std::set<std::string> words;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // Without a '#', find returns npos and substr keeps the whole line. Only the first word
    // counts, and an empty line or a pure note adds nothing.
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string word;
    if (fields >> word) words.insert(word);
  }
  return words;
}

std::set<std::string> reviewedExceptions() {
  std::set<std::string> words;
  for (const char* name : {"lesson_words.txt", "lesson_words_extra_15_28.txt"}) {
    // A missing list is reported but does not stop the run, so its words also turn up as
    // dictionary problems.
    EXPECT_TRUE(std::filesystem::exists(kTestData / name)) << (kTestData / name) << " is missing";
    words.merge(acceptedWordsIn(kTestData / name));
  }
  return words;
}

// The words, UTF-8, the Italian dictionary rejects, asked of hunspell in its pipe mode.
std::set<std::string> wordsTheDictionaryRejects(const std::set<std::string>& words) {
  TemporaryDirectory directory;
  std::string asked;
  // The answers carry no usable key back to the words, so the order asked is kept in a vector and
  // matched by position.
  std::vector<std::string> inOrder(words.begin(), words.end());
  // In pipe mode some leading characters are commands; the ^ makes hunspell take the rest of the
  // line as text to check.
  for (const std::string& word : inOrder) asked += "^" + word + "\n";
  writeFileBytes("words.txt", asked);
  // The shell runs in the current directory and reads words.txt by its relative name, so the file
  // must be written first. Error output goes to a file of its own so that it cannot mix with the
  // answers and can be quoted if the command fails.
  int status = std::system("hunspell -d it_IT -i UTF-8 -a < words.txt > answers.txt 2> errors.txt");
  std::string answers = readFileBytes("answers.txt");
  EXPECT_EQ(status, 0) << "hunspell could not be run (scripts/install-dependencies.sh installs "
                          "hunspell and hunspell-it): "
                       << readFileBytes("errors.txt");
  std::set<std::string> rejected;
  std::istringstream lines(answers);
  std::string line;
  std::getline(lines, line);  // hunspell's name and version
  std::size_t word = 0;
  while (std::getline(lines, line) && word < inOrder.size()) {
    // Hunspell closes the answers to each input line with an empty line, so an empty line moves on
    // to the next word. Lines starting with &, # or ? mark a word it does not accept; other lines
    // are passed over.
    if (line.empty()) {
      ++word;
    } else if (line[0] == '&' || line[0] == '#' || line[0] == '?') {
      rejected.insert(inOrder[word]);
    }
  }
  // A different count means that answers and words have slipped out of step, and the rejected set
  // could then name the wrong words.
  EXPECT_EQ(word, inOrder.size()) << "hunspell answered for " << word << " of " << inOrder.size()
                                  << " words";
  return rejected;
}

Problems dictionaryProblems(const Course& course, const std::set<std::string>& exceptions) {
  // All words are gathered first, each once, so hunspell is started a single time for the whole
  // course; a second walk then finds every phrase that holds a rejected word.
  std::set<std::string> asked;
  for (const Phrases& phrases : course)
    for (const std::string& phrase : phrases)
      for (const std::string& word : wordsOf(phrase))
        if (!exceptions.count(cp437::toUtf8(withSmallInitial(word))))
          asked.insert(cp437::toUtf8(word));
  std::set<std::string> rejected = wordsTheDictionaryRejects(asked);
  Problems problems;
  for (int lesson = 1; lesson <= static_cast<int>(course.size()); ++lesson)
    for (const std::string& phrase : course[lesson - 1])
      for (const std::string& word : wordsOf(phrase))
        if (rejected.count(cp437::toUtf8(word)))
          problems.push_back(where(lesson) + ", phrase " + shown(phrase) + ": " + shown(word) +
                             " is not in the Italian dictionary");
  return problems;
}

// The phrases between the quotes of each line, as the delivered files hold them.
Course deliveredCourse() {
  Course course;
  for (int lesson = 1; lesson <= kLessonCount; ++lesson) {
    // A lesson without a built-in file becomes an empty one and is still added, which keeps lesson
    // n at n - 1. Its mean length of 0.0 then fails the length check.
    std::string bytes(builtInLessonFile(phraseFileNameFor(lesson)).value_or(""));
    Phrases phrases;
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
      // getline splits at LF and leaves the CR of each line behind; unless it goes first, the cut
      // below would remove the CR and keep the closing quote.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A line needs both quotes, or size() - 2 would wrap round; "cinque" in quotes is 8
      // characters and gives the 6 between them.
      if (line.size() >= 2) phrases.push_back(line.substr(1, line.size() - 2));
    }
    course.push_back(phrases);
  }
  return course;
}

class DeliveredCourse : public ::testing::Test {
 protected:
  Course course = deliveredCourse();
};

TEST_F(DeliveredCourse, SpellsEveryWordAsTheItalianDictionary) {
  // Checked with ASSERT so that a missing dictionary ends the test here, with a hint on installing
  // it, before hunspell is started.
  ASSERT_TRUE(std::filesystem::exists(kItalianDictionary))
      << kItalianDictionary << " is missing: scripts/install-dependencies.sh installs hunspell-it";
  Problems problems = dictionaryProblems(course, reviewedExceptions());
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST_F(DeliveredCourse, GrowsLongerPhraseByPhrase) {
  Problems problems = lengthProblems(course);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST_F(DeliveredCourse, PractisesTheNewLetterMoreThanOnceInAThirdOfThePhrases) {
  Problems problems = repeatProblems(course);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST_F(DeliveredCourse, KeepsTheAccentsAndMarksInUse) {
  Problems problems = reviewProblems(course);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST_F(DeliveredCourse, WritesTwoSentencesAsItalianDoesOnceBothShiftsAreTaught) {
  Problems problems = twoSentenceProblems(course);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST_F(DeliveredCourse, GivesEachPhraseInOneLessonOnly) {
  Problems problems = sharedPhraseProblems(course);
  EXPECT_TRUE(problems.empty()) << joined(problems);
}

// The checks above, each shown to catch its fault on a small course of its own.
Course courseOfSameLengthPhrases(int lessons, std::size_t length) {
  // Every lesson gets the same two phrases, which the check for shared phrases relies on below;
  // the other checks put their own phrases in the lessons they look at.
  Course course;
  for (int lesson = 1; lesson <= lessons; ++lesson)
    course.push_back({std::string(length, 'a'), std::string(length, 'b')});
  return course;
}

TEST(CourseChecks, NameTheLessonThePhraseAndTheFault) {
  Course growing;
  // The cast cuts off fractions, so the six lengths are 13, 14, 15, 16, 18 and 19, all within the
  // leeway and none shorter than the one before.
  for (int lesson = 1; lesson <= 6; ++lesson)
    growing.push_back({std::string(static_cast<std::size_t>(aimedMeanLength(lesson)), 'a')});
  Course stalling = growing;
  stalling[5] = {std::string(14, 'a')};
  EXPECT_EQ(joined(lengthProblems(growing)), "");
  EXPECT_EQ(joined(lengthProblems(stalling)),
            "lesson 6: phrases of 14.0 characters on average, not 16.0 to 22.0\n"
            "lesson 6: phrases of 14.0 characters on average, shorter than the 18.0 of "
            "lesson 5\n");

  Course fourLessons = courseOfSameLengthPhrases(4, 10);
  // Lesson 4 teaches i: "i gigli" holds it three times and the other two phrases once, so one of
  // three is just enough. With "il gas" in its place none is left.
  fourLessons[3] = {"i gigli", "la diga", "la sfida"};
  EXPECT_EQ(joined(repeatProblems(fourLessons)), "");
  fourLessons[3] = {"il gas", "la diga", "la sfida"};
  EXPECT_EQ(joined(repeatProblems(fourLessons)),
            "lesson 4: 0 of 3 phrases hold 'i' (code 105) twice or more, fewer than a third\n");

  // Each review lesson is built to meet the minimums: three of each accented letter in the first
  // phrase, two commas and two apostrophes in the second, and exactly five phrases of two
  // sentences.
  Course toEnter = courseOfSameLengthPhrases(kLessonCount, 30);
  for (int lesson = kFirstReviewLesson; lesson <= kLessonCount; ++lesson)
    toEnter[lesson - 1] = {"pu\x95 \x95\x95 \x85\x85\x85 \x97\x97\x97 \x8A\x8A\x8A \x8D\x8D\x8D",
                           "Piove. Resto a casa, l'ho detto, un po'.", "Va. Vieni.", "Su. Gi\x97.",
                           "Ho. Ha.", "Io. No."};
  EXPECT_EQ(joined(reviewProblems(toEnter)) + joined(twoSentenceProblems(toEnter)), "");
  // Lesson 20 is left with two ù; the absent è and ì go unreported because they are not yet
  // taught.
  toEnter[19] = {"pu\x95 \x95\x95 \x85\x85\x85 \x97\x97"};
  // Two changes to lesson 28 each break one rule: the small r of "resto" brings the two-sentence
  // phrases down to four, and "sai" in place of "un po'" leaves one apostrophe.
  toEnter[27] = {"Piove. resto a casa, l'ho detto, sai.", "Va. Vieni.", "Su. Gi\x97.", "Ho. Ha.",
                 "Io. No.", "pu\x95 \x95\x95 \x85\x85\x85 \x97\x97\x97 \x8A\x8A\x8A \x8D\x8D\x8D"};
  EXPECT_EQ(joined(reviewProblems(toEnter)),
            "lesson 20: 'ù' (code 151) typed 2 times, fewer than 3\n"
            "lesson 28: ''' (code 39) typed 1 times, fewer than 2\n");
  EXPECT_EQ(joined(twoSentenceProblems(toEnter)),
            "lesson 28: 4 phrases of two sentences (\". \" and a capital), fewer than 5\n");

  Course sharing = courseOfSameLengthPhrases(3, 8);
  // Lesson 3 now holds the phrase of a's twice, yet it is reported for that lesson once.
  sharing[2].push_back(std::string(8, 'a'));
  EXPECT_EQ(joined(sharedPhraseProblems(sharing)),
            "lesson 2, phrase \"aaaaaaaa\": already in lesson 1\n"
            "lesson 2, phrase \"bbbbbbbb\": already in lesson 1\n"
            "lesson 3, phrase \"aaaaaaaa\": already in lesson 1\n"
            "lesson 3, phrase \"bbbbbbbb\": already in lesson 1\n");
}

TEST(CourseChecks, AskTheDictionaryWordByWordAndTakeTheReviewedExceptions) {
  EXPECT_EQ(wordsOf("Ho visto l'albero dell'orto, un po'."),
            (std::vector<std::string>{"Ho", "visto", "l'", "albero", "dell'", "orto", "un", "po'"}));
  Course course = {{"il gatto salta", "il gattto dorme"}, {"Sofia legge", "sofia perch\x82"}};
  // The exception removes the small "sofia" of lesson 2 from the question, and \x82 must reach
  // hunspell as é for "perché" to be accepted.
  EXPECT_EQ(joined(dictionaryProblems(course, {"sofia"})),
            "lesson 1, phrase \"il gattto dorme\": \"gattto\" is not in the Italian dictionary\n");
  // Without the exception the small "sofia" is rejected, while the capitalised "Sofia" of the same
  // lesson passes because the dictionary is asked for the word as written.
  EXPECT_EQ(joined(dictionaryProblems(course, {})),
            "lesson 1, phrase \"il gattto dorme\": \"gattto\" is not in the Italian dictionary\n"
            "lesson 2, phrase \"sofia perché\": \"sofia\" is not in the Italian dictionary\n");
}

}  // namespace
}  // namespace quarvento
