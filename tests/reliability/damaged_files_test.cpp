// Damaged archives and lesson files, read as the program reads them: every outcome is a
// clean read or a failure that names the file, and the classroom holds exactly the files it
// held, unchanged, with nothing written beside it.

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/built_in_lessons.h"
#include "session/lesson_phrases.h"
#include "tests/reliability/support.h"
#include "userdata/best_scores.h"
#include "userdata/user_archive.h"

namespace quarvento::reliability {
namespace {

using testing::HeadlessProgram;
using testing::readFileBytes;
using testing::writeFileBytes;

// Damages archives and lesson files byte by byte or with chosen bad forms, runs the program's own
// readers on them and checks the verdict. The first tests read in process: the fixture writes the
// damaged bytes, takes a snapshot of the folder, runs a reader on a fresh HeadlessProgram and
// gathers the result in an Outcome for the test to judge. The checks that hold for a whole kind of
// file, such as the name and location in a failure, sit in the fixture, so many tests only feed it
// bytes. The later tests start the real program in a terminal session and judge its screen, exit
// status and folder. The damaged file has to be in place before the snapshot, or the comparison
// after the read would not cover it.
const std::string kFrancasArchive = "Franca.rec";
const std::string kLessonFive = "LIV05.FRA";
// Must stay the number in kLessonFive: readInPlace sets this lesson, and a failure is then
// expected to name LIV05.FRA.
constexpr int kLesson = 5;

// Bytes a damaged file is likely to hold where it should not.
const std::string kStrayBytes = {'\0', '\x1A', '\xFF', '"', ',', '\r', '\n', ' ', '-', '9'};

// Makes a copy of its own for the damage helpers to cut and edit. The result is dereferenced
// unchecked, so kLessonFive has to be the name of a built-in lesson.
std::string realLessonFile() { return std::string(*builtInLessonFile(kLessonFive)); }

// What reading one damaged file gave.
struct Outcome {
  // Empty after a clean read.
  std::optional<ConsoleError> failure;
  ScoreTable scoreTable;
  Settings settings;
  int lessonNumber = 0;
  LessonPhrases phrases;
  bool clean() const { return !failure; }
};

// Lines ended by CR LF, each with the position just after its line end.
std::vector<std::size_t> lineEnds(const std::string& bytes) {
  std::vector<std::size_t> ends;
  // Each position equals the length of the prefix that holds the line whole, so it compares
  // directly with a cut. For "a\r\nb\r\n" the result is 3 and 6; a last line without CR LF adds
  // nothing.
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
       at = bytes.find("\r\n", at + 2))
    ends.push_back(at + 2);
  return ends;
}

std::string withCut(const std::string& bytes, std::size_t at) { return bytes.substr(0, at); }
// Every byte from the position on moves up by one, and the file grows by one byte.
std::string withInserted(const std::string& bytes, std::size_t at, char stray) {
  return bytes.substr(0, at) + stray + bytes.substr(at);
}
std::string withReplaced(const std::string& bytes, std::size_t at, char stray) {
  std::string damaged = bytes;
  // The position must be below the size. When the stray byte equals the one already there, the
  // file comes back undamaged.
  damaged[at] = stray;
  return damaged;
}

// A classroom with another pupil's archive and the damaged file's neighbours.
struct DamagedFiles : ::testing::Test {
  DamagedFiles() {
    // The members are built before this body runs, so classroom exists by the time files are
    // written under relative names.
    realArchive = archiveOfAPupil();
    writeFileBytes("Luca.rec", realArchive);
    writeFileBytes("LIV06.FRA", "\"un'altra lezione\"\r\n");
  }
  // Runs once for each test, also after a fatal assertion has ended it early, so the reads done
  // until then are still counted.
  ~DamagedFiles() override { tallyFaults(damagedFilesRead); }

  // The archive of a pupil who has worked for a while, as the program writes it.
  static std::string archiveOfAPupil() {
    HeadlessProgram program;
    ProgramState& state = program.state;
    // Row 0 becomes speed 212, date 10/03/2026, no errors, lesson 12, and row 6 becomes 134,
    // 16/03/2026, 2 errors, lesson 6. The case table below looks for the text of row 0, so a
    // change here must be made there too.
    for (int row = 0; row < 7; ++row)
      state.pupil.scoreTable[row] = ScoreEntry{.speed = 212.0f - 13 * row,
                                         .date = "1" + std::to_string(row) + "/03/2026",
                                         .errors = static_cast<float>(row % 4),
                                         .lesson = static_cast<std::int16_t>(12 - row)};
    // These values and the lesson number end up in the seven closing lines of the archive, which
    // the case table compares byte for byte.
    state.pupil.settings = Settings{.colourMonitor = false,
                              .fullScreen = false,
                              .beepMode = BeepMode::everyKey,
                              .musicAfterScores = true,
                              .scoreSignals = true,
                              .keyBlink = false};
    state.pupil.lessonNumber = 12;
    state.pupil.archiveFileName = "scritto.rec";
    writeUserArchive(state.session.console.storage(), state.pupil);
    std::string bytes = readFileBytes(state.pupil.archiveFileName);
    // Removed once its bytes are in memory, so this helper file is not among the neighbours in
    // later snapshots.
    std::filesystem::remove(state.pupil.archiveFileName);
    return bytes;
  }

  // Reads what lies in the classroom as the program does and checks that the classroom is
  // as it was.
  template <typename Read>
  Outcome readInPlace(const std::string& name, Read read) {
    // Taken before the program is built, so a file made while it starts would show as a difference
    // too.
    FolderContents before = classroom.snapshot();
    // A new program for each read: no table, setting or phrase from an earlier file can pass for
    // the result of this one.
    HeadlessProgram program;
    program.state.pupil.pupilName = "Franca";
    program.state.pupil.archiveFileName = kFrancasArchive;
    program.state.pupil.lessonNumber = kLesson;
    Outcome outcome;
    try {
      read(program.state);
    } catch (const ConsoleError& failure) {
      outcome.failure = failure;
    }
    ++damagedFilesRead;
    // Reached after a failed read as well as a clean one, so a failure must not leave a changed or
    // extra file either.
    EXPECT_EQ(classroom.snapshot(), before) << "the files after reading " << name;
    // Copied after a failure too, when they hold whatever the reader had reached. The tests
    // therefore compare them only once the read is known to be clean.
    outcome.scoreTable = program.state.pupil.scoreTable;
    outcome.settings = program.state.pupil.settings;
    outcome.lessonNumber = program.state.pupil.lessonNumber;
    outcome.phrases = program.state.session.lessonPhrases;
    return outcome;
  }

  // Expects the entry to be in the folder already, which lets a test put a directory or a link
  // there instead of bytes.
  Outcome readArchiveInPlace() {
    Outcome outcome = readInPlace(kFrancasArchive, [](ProgramState& state) {
      EXPECT_TRUE(readUserArchive(state)) << "the archive is there: no creation dialog";
    });
    if (outcome.failure) {
      EXPECT_EQ(outcome.failure->fileName, kFrancasArchive);
      EXPECT_EQ(outcome.failure->location, location::kReadingArchive);
    }
    return outcome;
  }

  Outcome readLessonInPlace() {
    Outcome outcome = readInPlace(kLessonFive, [](ProgramState& state) {
      // The number is the one readInPlace set, which is how the reader comes to open kLessonFive.
      loadLessonPhrases(state.session, state.pupil.lessonNumber);
    });
    if (outcome.failure) {
      EXPECT_EQ(outcome.failure->fileName, kLessonFive);
      EXPECT_EQ(outcome.failure->location, location::kReadingPhrases);
    } else {
      // A clean read with no phrase at all is an error here, so a file without content has to
      // fail.
      EXPECT_GE(outcome.phrases.phraseCount(), 1);
      EXPECT_LE(outcome.phrases.phraseCount(), kMaxPhrases);
    }
    return outcome;
  }

  Outcome readArchive(const std::string& bytes) {
    // Written before readInPlace takes its snapshot, so the damaged file itself must also come
    // through the read unchanged.
    writeFileBytes(kFrancasArchive, bytes);
    return readArchiveInPlace();
  }

  Outcome readLesson(const std::string& bytes) {
    writeFileBytes(kLessonFive, bytes);
    return readLessonInPlace();
  }

  Classroom classroom;
  std::string realArchive;
  // Raised by readInPlace; tests that call the program directly add their own reads.
  long damagedFilesRead = 0;
};

// A clean read of a cut archive holds every row whose line the cut left whole; a cut right
// after a score row is a clean read, as a file of fewer rows is.
TEST_F(DamagedFiles, AnArchiveCutAtEveryByteReadsCleanlyOrFailsNamingIt) {
  const Outcome whole = readArchive(realArchive);
  ASSERT_TRUE(whole.clean());
  std::vector<std::size_t> ends = lineEnds(realArchive);
  // Seven of the 17 are the settings lines, which leaves ten before them. The check also guards
  // the indexing of ends in the loop.
  ASSERT_EQ(ends.size(), 17u);
  for (std::size_t cut = 0; cut < realArchive.size(); ++cut) {
    Outcome outcome = readArchive(withCut(realArchive, cut));
    for (int row = 1; row <= kScoreRows; ++row) {
      // The first row is 23 bytes long with its line end, so cut 23 must read cleanly.
      if (ends[row - 1] == cut) {
        EXPECT_TRUE(outcome.clean()) << "cut after row " << row;
      }
      // Cut 22 has lost the LF of row 1: the read may go either way and the row is not compared.
      // From cut 23 on, a clean read must hold row 1 as the whole archive gave it.
      if (outcome.clean() && ends[row - 1] <= cut) {
        EXPECT_EQ(outcome.scoreTable[row - 1], whole.scoreTable[row - 1]) << cut;
      }
    }
  }
  // The loop accepts either outcome for cut 0; here the empty file must fail.
  EXPECT_FALSE(readArchive("").clean());
}

TEST_F(DamagedFiles, AnArchiveWithAStrayByteAnywhereReadsCleanlyOrFailsNamingIt) {
  for (std::size_t at = 0; at < realArchive.size(); ++at)
    for (char stray : kStrayBytes) {
      // The results are dropped because the checks are inside readArchive. Ten stray bytes, each
      // inserted and then put in place of another, make twenty reads for each position.
      readArchive(withInserted(realArchive, at, stray));
      readArchive(withReplaced(realArchive, at, stray));
    }
}

TEST_F(DamagedFiles, ALessonFileCutAtEveryByteReadsCleanlyOrFailsNamingIt) {
  const std::string real = realLessonFile();
  const Outcome whole = readLesson(real);
  ASSERT_TRUE(whole.clean());
  std::vector<std::size_t> ends = lineEnds(real);
  // One phrase for each line end, which lets the loop below use the same index for both.
  ASSERT_EQ(static_cast<int>(ends.size()), whole.phrases.phraseCount());
  // Starts at 1 because the empty file is the one cut that must fail, checked after the loop.
  for (std::size_t cut = 1; cut < real.size(); ++cut) {
    Outcome outcome = readLesson(withCut(real, cut));
    ASSERT_TRUE(outcome.clean()) << "every cut keeps at least one line: " << cut;
    // Stops at the first line the cut has broken. That broken line may still give a phrase, but
    // its text is not compared.
    for (std::size_t line = 0; line < ends.size() && ends[line] <= cut; ++line)
      EXPECT_EQ(outcome.phrases.phrases[line], whole.phrases.phrases[line]) << cut;
  }
  Outcome empty = readLesson("");
  ASSERT_FALSE(empty.clean());
  EXPECT_EQ(empty.failure->errorNumber, error::kInputPastEnd);
}

TEST_F(DamagedFiles, ALessonFileWithAStrayByteAnywhereReadsCleanlyOrFailsNamingIt) {
  // The reader knows fewer forms than the archive's: each place gets two of the bytes.
  const std::string real = realLessonFile();
  for (std::size_t at = 0; at < real.size(); ++at) {
    readLesson(withInserted(real, at, kStrayBytes[at % kStrayBytes.size()]));
    // The shift by five gives the two reads different bytes: position 0 gets a zero byte inserted,
    // then a CR in its place. Over ten positions in a row every stray byte is used both ways.
    readLesson(withReplaced(real, at, kStrayBytes[(at + 5) % kStrayBytes.size()]));
  }
}

std::string replaced(std::string bytes, const std::string& from, const std::string& to) {
  // Only the first match is changed, so "212," and ",12\r\n" both land in the first score row. A
  // text that is not found is reported, and replace then throws out_of_range.
  std::size_t at = bytes.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return bytes.replace(at, from.size(), to);
}

const std::string kLongLine(100'000, 'x');
const std::string kLongNumber(100'000, '9');

TEST_F(DamagedFiles, LongLinesMissingQuotesHugeNumbersAndNegativeLessonsInAnArchive) {
  const std::string& real = realArchive;
  const std::string firstRow = "212,\"10/03/2026\",0,12\r\n";
  const std::string settings = "1\r\n1\r\n12\r\n1\r\n0\r\n0\r\n0\r\n";
  // The edits below rely on these exact texts, so a change in the archive's form stops the test
  // here instead of making the cases miss their place.
  ASSERT_EQ(real.substr(0, firstRow.size()), firstRow);
  ASSERT_EQ(real.substr(real.size() - settings.size()), settings);
  // The numbers fail in two ways. 1e400 is beyond even a double and gives a type mismatch, as 100
  // 000 digits do. 3.5e38 fits a double but not a float, whose largest value is about 3.4028e38,
  // and gives an overflow, while 3.4e38 is read. A lesson of -12 overflows, yet -0 is accepted.
  const struct {
    std::string name;
    std::string bytes;
    int errorNumber;  // 0: a clean read
  } cases[] = {
      {"a date of 100 000 characters", replaced(real, "10/03/2026", kLongLine), 0},
      {"a line of 100 000 characters after the last", real + kLongLine + "\r\n", 0},
      {"a line of 100 000 characters in place of a row",
       replaced(real, firstRow, kLongLine + "\r\n"), error::kTypeMismatch},
      {"a speed of 100 000 digits", replaced(real, "212,", kLongNumber + ","),
       error::kTypeMismatch},
      {"a lesson of 100 000 digits", replaced(real, ",12\r\n", "," + kLongNumber + "\r\n"),
       error::kTypeMismatch},
      {"a date without its quotes", replaced(real, "\"10/03/2026\"", "10/03/2026"), 0},
      {"a date without its opening quote", replaced(real, "\"10/03/2026\"", "10/03/2026\""), 0},
      {"a date without its closing quote", replaced(real, "\"10/03/2026\"", "\"10/03/2026"),
       error::kTypeMismatch},
      {"every quote gone",
       [&] {
         // Works on a copy, as the other cases still need the real archive.
         std::string bytes = real;
         std::erase(bytes, '"');
         return bytes;
       }(),
       0},
      {"a speed beyond every number", replaced(real, "212,", "1e400,"), error::kTypeMismatch},
      {"a speed within the program's numbers", replaced(real, "212,", "3.4e38,"), 0},
      {"a speed just beyond them", replaced(real, "212,", "3.5e38,"), error::kOverflow},
      {"a negative speed", replaced(real, "212,", "-212,"), 0},
      {"a negative lesson in a row", replaced(real, ",12\r\n", ",-12\r\n"), error::kOverflow},
      {"a lesson of minus nought in a row", replaced(real, ",12\r\n", ",-0\r\n"), 0},
      {"a negative current lesson",
       replaced(real, settings, "1\r\n1\r\n-12\r\n1\r\n0\r\n0\r\n0\r\n"), error::kOverflow},
      {"a current lesson past 16 bits",
       replaced(real, settings, "1\r\n1\r\n-99999\r\n1\r\n0\r\n0\r\n0\r\n"), error::kOverflow},
      {"line ends without CR",
       [&] {
         std::string bytes = real;
         std::erase(bytes, '\r');
         return bytes;
       }(),
       0},
      {"nothing but zero bytes", std::string(4096, '\0'), error::kTypeMismatch},
  };
  for (const auto& c : cases) {
    Outcome outcome = readArchive(c.bytes);
    // A clean read counts as 0, so one comparison covers both the expected errors and the expected
    // clean reads.
    EXPECT_EQ(outcome.failure ? outcome.failure->errorNumber : 0, c.errorNumber) << c.name;
  }
}

// The long date reaches the best-score screen, which shows it without failing.
TEST_F(DamagedFiles, AHugeDateReadFromAnArchiveIsShownWithoutHarm) {
  writeFileBytes(kFrancasArchive, replaced(realArchive, "10/03/2026", kLongLine));
  HeadlessProgram program;
  program.state.pupil.archiveFileName = kFrancasArchive;
  ASSERT_TRUE(readUserArchive(program.state));
  // Queued before the screen is shown, because the scripted device has to hold the key by the time
  // it is wanted. The empty script afterwards proves that the key was taken.
  program.device.type(" ");
  showBestScores(program.state);
  EXPECT_TRUE(program.device.scriptEmpty());
  EXPECT_EQ(program.screen().width, 40);
  ++damagedFilesRead;
}

TEST_F(DamagedFiles, LongLinesMissingQuotesAndOddFormsInALessonFile) {
  const std::string real = realLessonFile();
  const int realLines = static_cast<int>(std::count(real.begin(), real.end(), '\n'));
  std::string manyLines;
  for (int line = 1; line <= 100; ++line) manyLines += "\"frase " + std::to_string(line) + "\"\r\n";
  // The expected phrases follow from one rule: the reader drops the first and the last character
  // of a line, whether or not they are quotes. "ciao a te" becomes "iao a t", a line of one
  // character or none becomes an empty phrase, and 1000 zero bytes leave 998. Lines past
  // kMaxPhrases are left out without a failure.
  const struct {
    std::string name;
    std::string bytes;
    // Only the start of the list; phraseCount covers the rest.
    std::vector<std::string> firstPhrases;
    int phraseCount;
  } cases[] = {
      {"a line of 100 000 characters",
       "\"" + kLongLine + "\"\r\n" + real,
       {std::string(kLongLine)},
       std::min(1 + realLines, kMaxPhrases)},
      {"a phrase without quotes", "ciao a te\r\n", {"iao a t"}, 1},
      {"a phrase with one quote", "\"ciao\r\n\"\"\r\n", {"cia", ""}, 2},
      {"lone characters", "x\r\n\r\n\"\r\n", {"", "", ""}, 3},
      {"a hundred lines", manyLines, {"frase 1", "frase 2"}, kMaxPhrases},
      {"nothing but line ends", std::string(1000, '\n'), {""}, kMaxPhrases},
      {"nothing but zero bytes", std::string(1000, '\0'), {std::string(998, '\0')}, 1},
      {"a line of 100 000 line-end-less characters", kLongLine, {kLongLine.substr(2)}, 1},
  };
  for (const auto& c : cases) {
    Outcome outcome = readLesson(c.bytes);
    ASSERT_TRUE(outcome.clean()) << c.name;
    EXPECT_EQ(outcome.phrases.phraseCount(), c.phraseCount) << c.name;
    for (std::size_t i = 0; i < c.firstPhrases.size(); ++i)
      EXPECT_EQ(outcome.phrases.phrases[i], c.firstPhrases[i]) << c.name;
  }
}

// Files that are not plain files of the classroom are refused, never followed outside it.
TEST_F(DamagedFiles, ALessonFileOrArchiveThatIsNoPlainFileIsRefusedNamingIt) {
  for (const std::string& name : {kFrancasArchive, kLessonFive}) {
    // Hides the fixture's method of the same name and picks the reader that fits the file, so the
    // three kinds of entry below are tried on both.
    auto readInPlace = [&] {
      return name == kFrancasArchive ? readArchiveInPlace() : readLessonInPlace();
    };
    std::filesystem::create_directory(name);
    Outcome folder = readInPlace();
    ASSERT_FALSE(folder.clean()) << name;
    EXPECT_EQ(folder.failure->errorNumber, error::kPathFileAccessError) << name;
    // The name must be free again before the next kind of entry can take it.
    std::filesystem::remove(name);

    // The target is relative to the link, so it lies in the classroom's parent folder.
    std::filesystem::create_symlink("../vicino.txt", name);
    Outcome link = readInPlace();
    ASSERT_FALSE(link.clean()) << name;
    EXPECT_EQ(link.failure->errorNumber, error::kPathFileAccessError) << name;
    // Removes the link itself, not the file it points at.
    std::filesystem::remove(name);

    // 16 777 217 bytes, one more than 16 MiB. Unlike the folder and the link, this is a plain
    // file, and it fails with a different error number.
    writeFileBytes(name, std::string(16 * 1024 * 1024 + 1, 'x'));
    Outcome large = readInPlace();
    ASSERT_FALSE(large.clean()) << name;
    EXPECT_EQ(large.failure->errorNumber, error::kDeviceIoError) << name;
    std::filesystem::remove(name);
  }
}

// An archive that is a link out of the classroom is replaced by a file of its own; what the
// link pointed at stays as it was.
TEST_F(DamagedFiles, WritingAnArchiveThatIsALinkLeavesTheFileOutsideAlone) {
  std::filesystem::create_symlink("../vicino.txt", kFrancasArchive);
  // Read before the archive is created, to have the untouched bytes for the comparison.
  const std::string outside = readFileBytes(classroom.folder().parent_path() / "vicino.txt");
  HeadlessProgram program;
  program.state.pupil.archiveFileName = kFrancasArchive;
  createUserArchive(program.state.session.console.storage(), program.state.pupil);
  EXPECT_EQ(readFileBytes(classroom.folder().parent_path() / "vicino.txt"), outside);
  EXPECT_FALSE(std::filesystem::is_symlink(kFrancasArchive));
  // The first row of a new archive: zeros and a date of eight blanks, 18 bytes with the line end.
  EXPECT_EQ(readFileBytes(kFrancasArchive).substr(0, 18), "0,\"        \",0,0\r\n");
  ++damagedFilesRead;
}

// Through the real program: the failure lines on the screen, then on standard error what
// they mean and which file; exit status 1 and the terminal given back; no file touched.
struct DamagedInProgram {
  const char* name;
  // Both the file to overwrite and the name expected after "File: " in the output.
  std::string file;
  std::string bytes;
  std::string failureLines;  // as the screen shows them, the number's trailing blank gone
  std::string detail;
};

// Found by GoogleTest when it prints a parameter; it keeps the message to the case's name, where
// the bytes may run to 100 000 digits.
void PrintTo(const DamagedInProgram& damaged, std::ostream* out) { *out << damaged.name; }

class DamagedFilesInTheProgram : public ::testing::TestWithParam<DamagedInProgram> {};

std::string pupilArchiveWith(const std::string& from, const std::string& to) {
  return replaced(pupilArchive(), from, to);
}

TEST_P(DamagedFilesInTheProgram, FailWithTheFileNamedAndTheTerminalBack) {
  const DamagedInProgram& damaged = GetParam();
  // Declared before the session, so the terminal session is destroyed first and the folder after
  // it.
  Classroom classroom;
  furnishClassroom();
  // Comes after furnishClassroom, so that the damaged bytes are the ones left under this name when
  // the program starts.
  writeFileBytes(damaged.file, damaged.bytes);
  const FolderContents before = classroom.snapshot();
  e2e::TerminalSession session(programOptions());
  ASSERT_TRUE(session.waitForText("Come ti chiami? ")) << session.screenText();
  session.type(std::string(kPupil) + "\r");
  // Waiting for the exit first makes sure the text read below is the final output.
  EXPECT_EQ(session.waitForExit(), 1) << session.screenText();
  EXPECT_TRUE(session.terminalRestored());
  const std::string shown = session.screenText();
  EXPECT_NE(shown.find(damaged.failureLines), std::string::npos) << shown;
  // The line end after the name makes sure that the name is complete, with nothing following it.
  EXPECT_NE(shown.find("File: " + damaged.file + "\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find(damaged.detail), std::string::npos) << shown;
  EXPECT_EQ(classroom.snapshot(), before);
  tallyFaults(1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFilesInTheProgram,
    ::testing::Values(
        DamagedInProgram{"an archive cut in its settings", "Marta.rec",
                         pupilArchive().substr(0, pupilArchive().size() - 5),
                         " errore n. 62\nalla riga n. 100\n",
                         "Il file finisce prima del previsto."},
        DamagedInProgram{"a speed of 100 000 digits", "Marta.rec",
                         pupilArchiveWith("212,", kLongNumber + ","),
                         " errore n. 13\nalla riga n. 100\n", "un numero atteso non c'è"},
        DamagedInProgram{
            "a negative lesson", "Marta.rec",
            pupilArchiveWith("\r\n1\r\n0\r\n1\r\n1\r\n1\r\n", "\r\n-1\r\n0\r\n1\r\n1\r\n1\r\n"),
            " errore n. 6\nalla riga n. 100\n",
            "il numero della lezione (-1) è fuori dai limiti 1-28"},
        DamagedInProgram{"a lesson file of nothing", "LIV01.FRA", "",
                         " errore n. 62\nalla riga n. 300\n", "nessuna frase nel file"}),
    [](const auto& info) { return std::to_string(info.index); });

// A phrase longer than the screen is cut to what the copy row holds, and typed as shown.
TEST(LongPhraseInTheProgram, OneOf100000CharactersIsTypedAsTheScreenShowsIt) {
  Classroom classroom;
  furnishClassroom();
  writeFileBytes(std::string(kLessonFile), "\"" + std::string(100'000, 'a') + "\"\r\n");
  e2e::TerminalSession session(programOptions());
  ASSERT_TRUE(reachMenu(session)) << session.screenText();
  session.type("F");
  // One blank and 39 letters fill the 40 columns of the row.
  const std::string shown(39, 'a');
  ASSERT_TRUE(session.waitUntil([&] { return session.console(40).line(2) == " " + shown; }))
      << session.screenText();
  // 39 keys are enough to finish the phrase, though the file holds 100 000 letters: the part cut
  // off is not asked for.
  session.type(shown);
  ASSERT_TRUE(session.waitForText("F=Fine")) << session.screenText();
  EXPECT_EQ(session.console(40).line(22), " errori:    0");
  // F leaves the exercise for the menu, e asks to quit and s confirms.
  session.type("Fes");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(session.terminalRestored());
  EXPECT_TRUE(isWholeArchive(readFileBytes(std::string(kArchive))));
  tallyFaults(1);
}

}  // namespace
}  // namespace quarvento::reliability
