/*
 * Checks how a lesson's phrases are found, read and drawn. loadLessonPhrases fills the session's
 * phrases from a LIV file in the current directory, or from the copy built into the program when
 * there is none, and drawPhrase then puts one of them into currentPhrase. The tests drive both
 * through a HeadlessProgram and look at the session afterwards. File names are relative, so a test
 * that touches lesson files first makes a TemporaryDirectory to work in. The last test covers how
 * a typed answer becomes a lesson number.
 */
#include "session/lesson_phrases.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "data/built_in_lessons.h"
#include "tests/support/headless_program.h"
#include "userdata/user_archive.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;
using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;
using Phrases = std::vector<std::string>;

// Bare names in a set, because directory_iterator gives entries in no fixed order. Comparing the
// whole set also shows a file that a load has created.
std::set<std::string> filesIn(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

// Runs one whole load of the given bytes and returns the phrases held afterwards. Directory and
// program are new in each call, so the cases of a loop do not see one another's files.
Phrases loadFromDisk(int lesson, const std::string& bytes) {
  // Has to come before the write: the file name is relative and must land where the load will
  // look.
  TemporaryDirectory directory;
  writeFileBytes(phraseFileNameFor(lesson), bytes);
  HeadlessProgram program;
  program.state.pupil.lessonNumber = static_cast<std::int16_t>(lesson);
  loadLessonPhrases(program.state.session, program.state.pupil.lessonNumber);
  // EXPECT, not ASSERT, because a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_EQ(program.state.session.phraseFileName, phraseFileNameFor(lesson));
  EXPECT_EQ(readFileBytes(phraseFileNameFor(lesson)), bytes) << "the file is only read";
  return program.state.session.lessonPhrases.phrases;
}

TEST(PhraseFileName, IsLivThenTwoDigitsThenFra) {
  EXPECT_EQ(phraseFileNameFor(1), "LIV01.FRA");
  EXPECT_EQ(phraseFileNameFor(7), "LIV07.FRA");
  EXPECT_EQ(phraseFileNameFor(12), "LIV12.FRA");
  EXPECT_EQ(phraseFileNameFor(28), "LIV28.FRA");
}

// A line loses its first and last character, whatever they are, and quotes are not parsed. So
// inner quotes and commas survive, [ab] gives ab, and a lone x leaves an empty phrase.
TEST(LoadLessonPhrases, FollowsTheReadingRules) {
  struct Case {
    const char* what;
    std::string bytes;
    Phrases expected;
  };
  // The same letter can arrive in three ways: ò is 0x95 in code page 437, 0xF2 in Latin-1 and two
  // bytes in UTF-8, and must end as 0x95 each time. The bytes are all the reader gets to tell the
  // encodings apart.
  const Case cases[] = {
      {"three lines", "\"uno\"\r\n\"due\"\r\n\"tre\"\r\n", {"uno", "due", "tre"}},
      {"a trailing empty line is one more, empty phrase", "\"a\"\r\n\"b\"\r\n\r\n", {"a", "b", ""}},
      {"the last line counts without CR LF", "\"a\"\r\n\"b\"", {"a", "b"}},
      {"commas and inner quotes come through", "\"si, disse \"no\", poi\"\r\n",
       {"si, disse \"no\", poi"}},
      {"two quotes are an empty phrase", "\"\"\r\n\"x\"\r\n", {"", "x"}},
      {"the outer characters go whatever they are", "[ab]\r\n'cd'\r\n", {"ab", "cd"}},
      {"a single character leaves an empty phrase", "x\r\n\"ab\"\r\n", {"", "ab"}},
      {"code page 437 letters stay as they are", "\"perch\x8A pu\x95\"\r\n", {"perch\x8A pu\x95"}},
      // Files a teacher saved with an ordinary editor.
      {"UTF-8 letters become code page 437", "\"però è\"\r\n\"più\"\r\n", {"per\x95 \x8A", "pi\x97"}},
      {"a UTF-8 mark and typographic quotes become plain keys",
       "\xEF\xBB\xBF\"l’anno – “sì”…\"\r\n", {"l'anno - \"s\x8D\"..."}},
      {"Latin-1 letters become code page 437", "\"per\xF2 citt\xE0\"\r\n", {"per\x95 citt\x85"}},
  };
  for (const Case& c : cases) EXPECT_EQ(loadFromDisk(3, c.bytes), c.expected) << c.what;
}

// A character no key types would keep the pupil in the exercise for ever.
TEST(DrawPhrase, ShowsWhatNoKeyTypesAsAQuestionMark) {
  HeadlessProgram program;
  program.state.pupil.lessonNumber = 3;
  // A single phrase leaves the draw one outcome. 0x01 and 0xB0 have no key and are replaced in the
  // drawn copy, while 0x95 is ò and passes.
  program.state.session.lessonPhrases.phrases = {"sole \x01 al\xB0 mare \x95"};
  drawPhrase(program.state.session, program.state.pupil.lessonNumber);
  EXPECT_EQ(program.state.session.currentPhrase, "sole ? al? mare \x95");
  EXPECT_EQ(program.state.session.lessonPhrases.phrases[0], "sole \x01 al\xB0 mare \x95") << "the held phrase stays";
}

TEST(LoadLessonPhrases, HoldsTheFirstFortyOfALongerFileAndLeavesItUntouched) {
  std::string bytes;
  Phrases firstForty;
  // Five lines more than are held: phrases 41 to 45 go into the file but not into the expectation.
  for (int i = 1; i <= 45; ++i) {
    std::string phrase = "frase " + std::to_string(i);
    bytes += "\"" + phrase + "\"\r\n";
    if (i <= kMaxPhrases) firstForty.push_back(phrase);
  }
  EXPECT_EQ(loadFromDisk(9, bytes), firstForty);  // loadFromDisk also checks the file bytes
}

// The result is exactly one phrase, so the file replaces the built-in phrases and does not add to
// them.
TEST(LoadLessonPhrases, AFileInTheCurrentDirectoryComesBeforeTheBuiltInCopy) {
  EXPECT_EQ(loadFromDisk(1, "\"la mia frase\"\r\n"), Phrases{"la mia frase"});
}

// A file of no bytes still counts as found, so the built-in copy is not used in its place, and
// reading fails with the past-end error.
TEST(LoadLessonPhrases, AnEmptyFileFailsNamingItWithoutWritingAnything) {
  TemporaryDirectory directory;
  writeFileBytes("LIV05.FRA", "");
  // A bystander: its name and its bytes must be the same after the failure.
  writeFileBytes("Franca.rec", "archivio");
  HeadlessProgram program;
  program.state.pupil.lessonNumber = 5;
  try {
    loadLessonPhrases(program.state.session, program.state.pupil.lessonNumber);
    // FAIL returns from the test, so the directory checks below run only after the expected error
    // was caught.
    FAIL() << "an empty file must fail";
  } catch (const ConsoleError& failure) {
    EXPECT_EQ(failure.errorNumber, error::kInputPastEnd);
    EXPECT_EQ(failure.fileName, "LIV05.FRA");
    EXPECT_EQ(failure.location, location::kReadingPhrases);
  }
  EXPECT_EQ(filesIn(directory.path()), (std::set<std::string>{"Franca.rec", "LIV05.FRA"}));
  EXPECT_EQ(readFileBytes("Franca.rec"), "archivio");
}

TEST(LoadLessonPhrases, AFileMissingHereAndBuiltInFailsNamingIt) {
  TemporaryDirectory directory;
  HeadlessProgram program;
  program.state.pupil.lessonNumber = 0;  // no lesson 0 is delivered
  try {
    loadLessonPhrases(program.state.session, program.state.pupil.lessonNumber);
    FAIL() << "a missing file must fail";
  } catch (const ConsoleError& failure) {
    // The error number tells this failure from that of an empty file; the location is the same for
    // both.
    EXPECT_EQ(failure.errorNumber, error::kFileNotFound);
    EXPECT_EQ(failure.fileName, "LIV00.FRA");
    EXPECT_EQ(failure.location, location::kReadingPhrases);
  }
  EXPECT_TRUE(filesIn(directory.path()).empty()) << "nothing is created, no archive dialog runs";
}

// The built-in copies are the files of data/, byte for byte, and are read by the same rules.
TEST(BuiltInLessons, AreTheDeliveredFilesReadLikeFilesOnDisk) {
  // The first parent_path drops the file name and the next two drop session and tests, which
  // leaves the project root. The path is fixed when the test is compiled, so the sources must
  // still be there when it runs.
  std::filesystem::path dataDirectory =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";
  std::set<std::string> delivered;
  for (const auto& entry : std::filesystem::directory_iterator(dataDirectory)) {
    std::string name = entry.path().filename().string();
    // rfind with position 0 can match only at the start, which makes it a test for the prefix.
    if (name.rfind("LIV", 0) == 0 && entry.path().extension() == ".FRA") delivered.insert(name);
  }
  std::set<std::string> builtIn;
  for (std::string_view name : builtInLessonFileNames()) builtIn.insert(std::string(name));
  // Comparing sets ignores order and catches a file that is missing on either side.
  EXPECT_EQ(builtIn, delivered);

  for (const std::string& name : delivered) {
    std::string bytes = readFileBytes(dataDirectory / name);
    ASSERT_EQ(builtInLessonFile(name), bytes) << name;
    // An empty file cannot be loaded, as tested above, so for it the comparison of bytes is
    // enough.
    if (bytes.empty()) continue;
    // Characters 3 and 4 hold the number: LIV07.FRA gives 7.
    int lesson = std::stoi(name.substr(3, 2));
    Phrases fromDisk = loadFromDisk(lesson, bytes);

    // Nothing lies in this new directory, so the same lesson now has to come from the built-in
    // copy.
    TemporaryDirectory emptyDirectory;
    HeadlessProgram program;
    program.state.pupil.lessonNumber = static_cast<std::int16_t>(lesson);
    loadLessonPhrases(program.state.session, program.state.pupil.lessonNumber);
    EXPECT_EQ(program.state.session.lessonPhrases.phrases, fromDisk) << name;
  }
  EXPECT_FALSE(builtInLessonFile("LIV00.FRA"));
}

TEST(ChosenPhraseIndex, SpreadsTheUnitOverThePhrases) {
  EXPECT_EQ(chosenPhraseIndex(0.0, 3), 0);
  EXPECT_EQ(chosenPhraseIndex(0.34, 3), 1);
  EXPECT_EQ(chosenPhraseIndex(0.999, 3), 2);
  EXPECT_EQ(chosenPhraseIndex(0.999, 40), 39);
  EXPECT_EQ(chosenPhraseIndex(0.5, 1), 0);
}

// Fills the session with numbered phrases directly, without a file, so that a drawn phrase tells
// which one it is. googletest builds a new fixture for each test, so changes to the program do not
// carry over.
struct DrawFixture : ::testing::Test {
  DrawFixture() {
    for (int i = 1; i <= kMaxPhrases; ++i)
      program.state.session.lessonPhrases.phrases.push_back("frase " + std::to_string(i));
  }
  HeadlessProgram program;
};

TEST_F(DrawFixture, SeedsTheGeneratorFromTheClockBeforeEveryChoice) {
  program.state.pupil.lessonNumber = 4;
  program.device.setClock(36000.25);
  drawPhrase(program.state.session, program.state.pupil.lessonNumber);
  std::string first = program.state.session.currentPhrase;
  // Moves the generator on by seven values. Without a new seed the next draw would go on from
  // there; with the clock unchanged, seeding again has to lead back to the first phrase.
  for (int i = 0; i < 7; ++i) program.console.randomUnit();
  drawPhrase(program.state.session, program.state.pupil.lessonNumber);
  EXPECT_EQ(program.state.session.currentPhrase, first);

  std::set<std::string> drawn;
  // Despite its name, second counts steps of 0.37 seconds. The 400 clock values span about 148
  // seconds and give ten draws for each of the 40 phrases on average.
  for (int second = 0; second < 400; ++second) {
    program.device.setClock(36000 + second * 0.37);
    drawPhrase(program.state.session, program.state.pupil.lessonNumber);
    drawn.insert(program.state.session.currentPhrase);
  }
  EXPECT_EQ(drawn.size(), 40u) << "every phrase can be drawn, none else";
  // Names the two ends of the list, where an index off by one would show.
  EXPECT_EQ(drawn.count("frase 1") + drawn.count("frase 40"), 2u);
}

TEST_F(DrawFixture, AppendsEnterInLessonTwentyEightOnly) {
  for (int lesson : {1, 12, 27, 28}) {
    program.state.pupil.lessonNumber = static_cast<std::int16_t>(lesson);
    drawPhrase(program.state.session, program.state.pupil.lessonNumber);
    const std::string& phrase = program.state.session.currentPhrase;
    // back() on an empty string is undefined, so the test has to stop here first.
    ASSERT_FALSE(phrase.empty());
    EXPECT_EQ(phrase.back() == '\r', lesson == 28) << "lesson " << lesson;
    EXPECT_EQ(phrase.rfind("frase ", 0), 0u);
  }
}

TEST_F(DrawFixture, AnEmptyPhraseIsDrawnEmptyAndALoneEnterInLessonTwentyEight) {
  // An empty phrase is valid, since an empty line in a file gives one. The draw must not take it
  // for a missing phrase.
  program.state.session.lessonPhrases.phrases = {""};
  program.state.pupil.lessonNumber = 5;
  drawPhrase(program.state.session, program.state.pupil.lessonNumber);
  EXPECT_EQ(program.state.session.currentPhrase, "");
  program.state.pupil.lessonNumber = 28;
  drawPhrase(program.state.session, program.state.pupil.lessonNumber);
  EXPECT_EQ(program.state.session.currentPhrase, "\r");
}

// The lesson-change dialog and the editor read a lesson answer by this one rule.
TEST(LessonFromAnswer, TakesTheNumberAtTheStartRounded) {
  struct Case {
    const char* answer;
    std::optional<int> lesson;
  };
  // The number at the front is read, rounded with halves going up, and only then held against 1 to
  // 28. So .6 becomes 1 and passes, 0.4 becomes 0 and is refused, and 28.5 becomes 29 and is
  // refused. Reading stops at the first character that does not fit: 1e3 is 1, as exponents are
  // not read, and 3,6 is 3, not 4. A sign must touch its digits.
  const Case cases[] = {
      {"5", 5},       {"  12", 12},     {"12  ", 12},     {"3.6", 4},          {"3.4", 3},
      {"2.5", 3},     {".6", 1},        {"+7", 7},        {"28.4", 28},        {"12abc", 12},
      {"7 8", 7},     {"1e3", 1},       {"3,6", 3},       {"0", std::nullopt}, {"0.4", std::nullopt},
      {"28.5", std::nullopt}, {"29", std::nullopt},      {"-1", std::nullopt}, {"", std::nullopt},
      {"abc", std::nullopt},  {"- 5", std::nullopt},     {"inf", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(lessonFromAnswer(c.answer), c.lesson) << '"' << c.answer << '"';
}

}  // namespace
}  // namespace quarvento
