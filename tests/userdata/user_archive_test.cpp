/*
 * Exercises a pupil's archive from end to end: reading it, offering to create it when it is
 * missing, refusing damaged contents and writing it back. The tests use real files in a temporary
 * working directory, except the full-disk one, which keeps its files in memory. Keys are queued on
 * the simulated device before readUserArchive is called, because that call runs the whole dialog;
 * afterwards the state, the file's bytes and the last screen shown are compared. The session can
 * hold a lock on the archive after a read, so tests that open the same archive again release it
 * first.
 */
#include "userdata/user_archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "console/cp437.h"
#include "pupil/history_format.h"
#include "session/key_table.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;
using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

using testing::emptyScoreRows;

// The exact bytes a newly created archive must have. Tests compare whole files against it, so a
// change of the defaults or of the layout shows up at once.
const std::string kNewArchive = testing::newArchiveBytes();

// Runs the call and hands back the ConsoleError it threw, or nullopt if it returned normally, so
// that a test can assert on the fields of the error. Exceptions of another type pass through and
// fail the test in GoogleTest itself.
std::optional<ConsoleError> failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ConsoleError& failure) {
    return failure;
  }
  return std::nullopt;
}

// A pupil at the title screen whose name has just been typed.
struct Archive : ::testing::Test {
  // The default argument lets TEST_F build the fixture without arguments, while a derived fixture
  // can choose another variant. The pupil's name and the archive's file name are set separately
  // here, so a test that changes one has to change the other as well.
  explicit Archive(Variant variant = Variant::standard) : p(variant) {
    p.state.session.keyTable = loadKeyTable();
    p.console.setWidth(40);
    p.state.pupil.pupilName = "Franca";
    p.state.pupil.archiveFileName = "Franca.rec";
  }
  // Declared before the program so that the directory is already the working directory when the
  // program is built, and is removed only after the program is destroyed.
  TemporaryDirectory dir;
  HeadlessProgram p;
};

// Differs from the settings of a new archive in all six fields, so a read that wrongly resets or
// overwrites even one of them makes the comparison fail.
const Settings kSomeSettings{.colourMonitor = false,
                             .fullScreen = false,
                             .beepMode = BeepMode::everyKey,
                             .musicAfterScores = true,
                             .scoreSignals = true,
                             .keyBlink = false};

TEST_F(Archive, TheCreationDialogIgnoresOtherKeysAndWritesANewArchiveOnS) {
  // Puts title text on row 9 first, so the test can tell a dialog drawn over the title from one
  // that clears the screen.
  p.console.setColour(0, 7, 1);
  p.console.locate(9, 6);
  p.console.print("Come ti chiami? Franca");
  // None of these keys, nor F1 or the wait after them, may answer the question; only the s typed
  // last does.
  p.device.type("x1 \r");
  p.device.press(scanKey(scan::kF1));
  p.device.elapse(5);
  p.device.type("s");
  EXPECT_TRUE(readUserArchive(p.state));

  const Screen& dialog = p.device.shown();  // the last screen before the answer
  // Rows and columns count from 1 but the string from 0, so column 6 is offset 5. The text is 22
  // characters long, which is the length compared.
  EXPECT_EQ(dialog.rowText(9).substr(5, 22), "Come ti chiami? Franca") << "written over the title";
  EXPECT_EQ(dialog.rowText(11).substr(5, 23), "Non esiste un archivio ");
  EXPECT_EQ(dialog.rowText(12).substr(5, 19), "intestato a Franca ");
  EXPECT_EQ(dialog.rowText(14).substr(5, 30), "Vuoi aprirne uno nuovo? (s/n) ");
  EXPECT_EQ(std::pair(dialog.cursorRow, dialog.cursorColumn), std::pair(15, 6)) << "inside the frame";
  EXPECT_EQ(dialog.at(11, 6).foreground, 0);
  EXPECT_EQ(dialog.at(11, 6).background, 7);

  EXPECT_EQ(readFileBytes("Franca.rec"), kNewArchive);
  EXPECT_EQ(p.state.pupil.scoreTable, ScoreTable{});
  // An empty score row carries a date of eight blanks, not an empty string, and the file must keep
  // it that way.
  EXPECT_EQ(p.state.pupil.scoreTable[9].date, "        ");
  EXPECT_EQ(p.state.pupil.lessonNumber, 1);
  EXPECT_EQ(p.state.pupil.settings, (Settings{.colourMonitor = true,
                                        .fullScreen = true,
                                        .beepMode = BeepMode::wrongKeysOnly,
                                        .musicAfterScores = false,
                                        .scoreSignals = false,
                                        .keyBlink = true}));
  // Twenty-five bare line ends are a blank screen of 25 rows: the dialog is wiped once the archive
  // exists.
  EXPECT_EQ(p.screen().toText(), std::string(25, '\n'));
}

// The file name holds only the first eight letters of the name, yet the dialog has to show all
// fourteen, so it must take its text from the pupil's name and not from the file name.
TEST_F(Archive, TheDialogNamesTheWholeNameAndUpperCaseSAlsoCreates) {
  p.state.pupil.pupilName = "Francescamaria";
  p.state.pupil.archiveFileName = "Francesc.rec";
  p.device.type("S");
  EXPECT_TRUE(readUserArchive(p.state));
  EXPECT_EQ(p.device.shown().rowText(12).substr(5, 26), "intestato a Francescamaria");
  EXPECT_EQ(readFileBytes("Francesc.rec"), kNewArchive);
}

TEST_F(Archive, DecliningLeavesNoFileAndAClearScreen) {
  // Runs twice in the same program, so the second pass also shows that declining once leaves
  // nothing behind that would stop the question from being asked again.
  for (const char* answer : {"n", "N"}) {
    p.state.pupil.settings = kSomeSettings;
    p.device.type(std::string("q") + answer);
    EXPECT_FALSE(readUserArchive(p.state)) << answer;
    EXPECT_TRUE(testing::holdsNoFiles(dir.path())) << answer;
    EXPECT_EQ(p.screen().toText(), std::string(25, '\n')) << answer;
    EXPECT_EQ(p.state.pupil.settings, kSomeSettings) << answer;
    // An empty script proves that the q was consumed and ignored and that the answer was not left
    // waiting for the next screen.
    EXPECT_TRUE(p.device.scriptEmpty());
  }
}

// With no name at all the extension alone is the file name, and creation goes through as usual.
TEST_F(Archive, AnEmptyNameHasTheArchiveDotRec) {
  p.state.pupil.pupilName = "";
  p.state.pupil.archiveFileName = ".rec";
  p.device.type("s");
  EXPECT_TRUE(readUserArchive(p.state));
  EXPECT_EQ(readFileBytes(".rec"), kNewArchive);
}

TEST_F(Archive, WritingThenReadingGivesEveryValueBack) {
  p.state.pupil.scoreTable[0] = {.speed = 112, .date = "23/12/2026", .errors = 3, .lesson = 5};
  p.state.pupil.scoreTable[1] = {.speed = 98, .date = "01/02/2026", .errors = 0, .lesson = 28};
  // The awkward row: a comma inside the quoted date must not split the field, and the fractions
  // 45.5 and 2.25 must survive the trip through text.
  p.state.pupil.scoreTable[2] = {.speed = 45.5f, .date = "a, b", .errors = 2.25f, .lesson = 1};
  p.state.pupil.settings = kSomeSettings;
  p.state.pupil.lessonNumber = 17;
  writeUserArchive(p.state.session.console.storage(), p.state.pupil);
  std::string bytes = readFileBytes("Franca.rec");
  // The first row takes 22 characters with its line end, so 24 characters also reach the 98 that
  // opens the second row.
  EXPECT_EQ(bytes.substr(0, 24), "112,\"23/12/2026\",3,5\r\n98");
  // Seven lines follow the ten score rows. The first is the key tone, the third the lesson number,
  // the fifth the key blink, the sixth the monitor and the seventh the full screen; the second and
  // fourth hold the flags for music and signals.
  const std::string settingLines = "1\r\n1\r\n17\r\n1\r\n0\r\n0\r\n0\r\n";
  EXPECT_EQ(bytes.substr(bytes.size() - settingLines.size()), settingLines);

  // A second program starts with none of these values in memory, so what it ends up with can only
  // come from the file.
  HeadlessProgram fresh;
  fresh.state.pupil.archiveFileName = "Franca.rec";
  EXPECT_TRUE(readUserArchive(fresh.state));
  EXPECT_EQ(fresh.state.pupil.scoreTable, p.state.pupil.scoreTable);
  EXPECT_EQ(fresh.state.pupil.settings, p.state.pupil.settings);
  EXPECT_EQ(fresh.state.pupil.lessonNumber, 17);
  EXPECT_TRUE(fresh.device.scriptEmpty()) << "an existing archive asks nothing";
}

// A file may stop cleanly between score rows. The rows read replace those in memory, while the
// remaining rows, the settings and the lesson number keep their values. With 3 rows in the file,
// rows 1 to 3 are new and rows 4 to 10 stay as they were.
TEST_F(Archive, AFileEndingAfterAScoreLineKeepsTheRestAsItWas) {
  const ScoreEntry earlier{.speed = 7, .date = "01/01/2025", .errors = 1, .lesson = 2};
  for (int rows : {1, 3, 10}) {
    std::string file;
    for (int row = 1; row <= rows; ++row) file += "100,\"23/12/2026\",4,3\r\n";
    // Cuts the final two characters, the carriage return and line feed. The row still has its four
    // fields, so it counts as complete.
    if (rows == 3) file.erase(file.size() - 2);  // the last line without its line end
    writeFileBytes("Franca.rec", file);
    p.state.pupil.scoreTable.fill(earlier);
    p.state.pupil.settings = kSomeSettings;
    p.state.pupil.lessonNumber = 9;
    EXPECT_TRUE(readUserArchive(p.state)) << rows;
    const ScoreEntry read{.speed = 100, .date = "23/12/2026", .errors = 4, .lesson = 3};
    for (int row = 1; row <= 10; ++row)
      EXPECT_EQ(p.state.pupil.scoreTable[row - 1], row <= rows ? read : earlier) << rows << " " << row;
    EXPECT_EQ(p.state.pupil.settings, kSomeSettings) << rows;
    EXPECT_EQ(p.state.pupil.lessonNumber, 9) << rows;
    // Releases the lock the session may hold from this read, before the next round replaces the
    // file and opens it again.
    p.state.session.archiveLock.reset();
  }
}

// The counterpart of the test above: here the data stops within a score row, or after the settings
// have begun but before all seven are there. The last case has six settings, so it fails for want
// of the seventh and not for the missing line end. A file with no bytes fails too, although one
// with a single full row is accepted.
TEST_F(Archive, AFileEndingInsideALineIsFailure62WhileReading) {
  const std::string cases[] = {
      "0,\"        \"",
      "0,\"        \",0,",
      emptyScoreRows(4) + "0,\"  ",
      emptyScoreRows(10) + "2\r\n0\r\n",
      emptyScoreRows(10) + "2\r\n0\r\n1\r\n0\r\n1\r\n1",
      "",
  };
  for (const std::string& file : cases) {
    writeFileBytes("Franca.rec", file);
    std::optional<ConsoleError> failure = failureOf([&] { readUserArchive(p.state); });
    ASSERT_TRUE(failure) << file;
    EXPECT_EQ(failure->errorNumber, 62) << file;
    EXPECT_EQ(failure->location, location::kReadingArchive) << file;
    EXPECT_EQ(failure->fileName, "Franca.rec") << file;
  }
}

// Values that would later serve as an index or a colour stop the program at once, with
// the file and the value named; values the program copes with are kept.
TEST_F(Archive, DamagedValuesAreRefusedWithAMessage) {
  // Puts ten valid rows in front, so that reading reaches the settings and the bad value there is
  // what gets reported.
  const auto withSettings = [](const std::string& settings) { return emptyScoreRows(10) + settings; };
  // Error 6 goes with numbers out of range or too large, 13 with text that is no number or no
  // whole number. The 16-bit check has to come before the range check: 65537 cut to 16 bits would
  // be 1, a valid lesson. A score row allows lesson 0, which marks an empty row, whereas the
  // current lesson starts at 1. Rows are counted from 1 in the messages, so a bad row after two
  // empty ones is row 3.
  const struct {
    std::string file;
    int errorNumber;
    std::string detail;
  } cases[] = {
      {withSettings("2\r\n0\r\n31\r\n0\r\n1\r\n1\r\n1\r\n"), 6,
       "il numero della lezione (31) è fuori dai limiti 1-28"},
      {withSettings("2\r\n0\r\n0\r\n0\r\n1\r\n1\r\n1\r\n"), 6,
       "il numero della lezione (0) è fuori dai limiti 1-28"},
      {withSettings("2\r\n0\r\n65537\r\n0\r\n1\r\n1\r\n1\r\n"), 6,
       "il numero della lezione (65537) non sta in un intero a 16 bit"},
      {withSettings("2\r\n0\r\n1.5\r\n0\r\n1\r\n1\r\n1\r\n"), 13,
       "il numero della lezione (1.5) non è un numero intero"},
      {withSettings("2\r\n0\r\n1\r\n0\r\n1\r\n5\r\n1\r\n"), 6,
       "il tipo di monitor (5) è fuori dai limiti 0-1"},
      {withSettings("2\r\n0\r\n1\r\n0\r\n1\r\n-1\r\n1\r\n"), 6,
       "il tipo di monitor (-1) è fuori dai limiti 0-1"},
      {withSettings("2\r\n0\r\n1\r\n0\r\n1\r\n1\r\n2\r\n"), 6,
       "la scelta dello schermo (2) è fuori dai limiti 0-1"},
      {withSettings("2\r\n0\r\n1\r\n0\r\n40000\r\n1\r\n1\r\n"), 6,
       "la scelta del lampeggio dei tasti (40000) non sta in un intero a 16 bit"},
      {withSettings("1e39\r\n0\r\n1\r\n0\r\n1\r\n1\r\n1\r\n"), 6,
       "il segnale acustico (1e+39) è troppo grande"},
      {emptyScoreRows(2) + "0,\"        \",0,29\r\n", 6,
       "la lezione della riga 3 dei record (29) è fuori dai limiti 0-28"},
      {"0,\"        \",0,-1\r\n", 6,
       "la lezione della riga 1 dei record (-1) è fuori dai limiti 0-28"},
      {"1e40,\"        \",0,0\r\n", 6, "la velocità della riga 1 dei record (1e+40) è troppo grande"},
      {withSettings("2\r\n0\r\nsei\r\n0\r\n1\r\n1\r\n1\r\n"), 13, "un numero atteso non c'è"},
  };
  for (const auto& c : cases) {
    writeFileBytes("Franca.rec", c.file);
    // Values no case contains as a whole, set again for each case, so that settings copied before
    // the bad one was found would be noticed.
    p.state.pupil.settings = kSomeSettings;
    p.state.pupil.lessonNumber = 9;
    std::optional<ConsoleError> failure = failureOf([&] { readUserArchive(p.state); });
    ASSERT_TRUE(failure) << c.detail;
    EXPECT_EQ(failure->errorNumber, c.errorNumber) << c.detail;
    EXPECT_EQ(failure->detail, c.detail);
    EXPECT_EQ(failure->fileName, "Franca.rec") << c.detail;
    EXPECT_EQ(failure->location, location::kReadingArchive) << c.detail;
    EXPECT_EQ(p.state.pupil.settings, kSomeSettings) << "nothing half read is kept";
    EXPECT_EQ(p.state.pupil.lessonNumber, 9);
  }
}

// Numbers no screen writes are read as what they mean to the exercise (archive_format.h).
TEST_F(Archive, SettingsTheProgramCopesWithAreReadAsWhatTheyMean) {
  // The values in order: an unknown tone number becomes wrong keys only; 3, -2 and 7 are not 1, so
  // the flags they stand for are off; 28 is the highest lesson allowed. Monitor and screen get no
  // such leniency, so they hold a plain 0 here.
  writeFileBytes("Franca.rec", emptyScoreRows(10) + "5\r\n3\r\n28\r\n-2\r\n7\r\n0\r\n0\r\n");
  EXPECT_TRUE(readUserArchive(p.state));
  EXPECT_EQ(p.state.pupil.settings, (Settings{.colourMonitor = false,
                                        .fullScreen = false,
                                        .beepMode = BeepMode::wrongKeysOnly,
                                        .musicAfterScores = false,
                                        .scoreSignals = false,
                                        .keyBlink = false}));
  EXPECT_EQ(p.state.pupil.lessonNumber, 28);
}

// A path that exists but cannot be opened must end in an error. Treating it as missing would offer
// to create an archive over something that is already there.
TEST_F(Archive, AnArchiveThatCannotBeOpenedIsNotOfferedAgain) {
  const struct {
    const char* what;
    std::function<void()> arrange;
    int errorNumber;
  } cases[] = {
      {"a folder", [] { std::filesystem::create_directory("Franca.rec"); }, 75},
      {"a symbolic link", [] {
         // The link's target is a perfectly valid archive, so the refusal can only be due to the
         // link itself.
         writeFileBytes("other.rec", kNewArchive);
         std::filesystem::create_symlink("other.rec", "Franca.rec");
       }, 75},
      {"a file the pupil may not read", [] {
         writeFileBytes("Franca.rec", kNewArchive);
         std::filesystem::permissions("Franca.rec", std::filesystem::perms::owner_write);
       }, 70},
  };
  for (const auto& c : cases) {
    if (c.errorNumber == 70 && ::geteuid() == 0) continue;  // root reads it all the same
    // Each case gets its own directory and program, since the entry named Franca.rec left by one
    // case would get in the way of the next.
    TemporaryDirectory own;
    HeadlessProgram program;
    program.state.pupil.pupilName = "Franca";
    program.state.pupil.archiveFileName = "Franca.rec";
    c.arrange();
    std::optional<ConsoleError> failure = failureOf([&] { readUserArchive(program.state); });
    ASSERT_TRUE(failure) << c.what;
    EXPECT_EQ(failure->errorNumber, c.errorNumber) << c.what;
    EXPECT_EQ(failure->fileName, "Franca.rec") << c.what;
    EXPECT_EQ(failure->location, location::kReadingArchive) << c.what;
    // Row 11 is where the dialog's first line would stand, so an empty row shows that the question
    // was not asked.
    EXPECT_EQ(program.line(11), "") << c.what << ": no creation dialog";
  }
}

// Numbers written by other programs: blanks around them, a sign; a comma inside quotes.
TEST_F(Archive, AnArchiveWrittenWithBlanksAndSignsGivesItsValues) {
  // The very last line has no line end. That is accepted because all seven settings are present.
  writeFileBytes("Franca.rec", " +112 ,\"23/12,26\",  3 ,5\r\n" + emptyScoreRows(9) +
                                   " 1\r\n0\r\n +17 \r\n1\r\n0\r\n0\r\n0");
  ASSERT_TRUE(readUserArchive(p.state));
  EXPECT_EQ(p.state.pupil.scoreTable[0], (ScoreEntry{.speed = 112, .date = "23/12,26", .errors = 3, .lesson = 5}));
  EXPECT_EQ(p.state.pupil.lessonNumber, 17);
  EXPECT_EQ(p.state.pupil.settings.beepMode, BeepMode::everyKey);
  EXPECT_FALSE(p.state.pupil.settings.keyBlink);
}

// The archive of a name in code page 437 is the file of its letters in UTF-8.
TEST_F(Archive, ANameWithAnAccentIsWrittenAsItsUtf8Letters) {
  // Byte 95 hexadecimal is the letter ò in code page 437; in UTF-8 the same letter is the two
  // bytes C3 B2.
  p.state.pupil.pupilName = "Nicol\x95";
  p.state.pupil.archiveFileName = "Nicol\x95.rec";
  p.device.type("s");
  ASSERT_TRUE(readUserArchive(p.state));
  EXPECT_EQ(readFileBytes("Nicol\xC3\xB2.rec"), kNewArchive);
  // Listing the directory, lock files aside, shows that no second archive was made under the
  // unconverted name.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (!testing::isLockFile(entry.path())) files.push_back(entry.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"Nicol\xC3\xB2.rec"});
}

TEST_F(Archive, AFailedWriteIsReportedFromWriting) {
  // A directory occupying the archive's name makes the write fail for any user, root included, and
  // it must still be there afterwards.
  std::filesystem::create_directory("Franca.rec");
  std::optional<ConsoleError> failure = failureOf([&] { writeUserArchive(p.state.session.console.storage(), p.state.pupil); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->location, location::kWritingArchive);
  EXPECT_TRUE(std::filesystem::is_directory("Franca.rec"));
}

TEST_F(Archive, ANewArchiveThatCannotBeWrittenFailsFromWriting) {
  // A directory removed under the program: the archive is missing and cannot be made.
  std::filesystem::create_directory("gone");
  // From here the working directory no longer exists once it is removed, so the archive looks
  // missing, the dialog appears, and the s leads to a write that must fail. The error is located
  // in writing even though it comes out of readUserArchive.
  std::filesystem::current_path("gone");
  std::filesystem::remove(dir.path() / "gone");
  p.device.type("s");
  std::optional<ConsoleError> failure = failureOf([&] { readUserArchive(p.state); });
  // Goes back before any assertion, because a failing ASSERT_TRUE returns at once and would leave
  // the process in a directory that is gone.
  std::filesystem::current_path(dir.path());
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->location, location::kWritingArchive);
  EXPECT_EQ(failure->fileName, "Franca.rec");
}

// A disk that fills up as the archive is rewritten: the failure comes from writing, the old
// archive stays whole, and the next write that finds room saves the change.
// The history's line is written before the archive: a program stopped between the two
// leaves a result in the history alone, which the next start enters into the table. A
// result already in the table, one that never entered it, or one faster ones have pushed
// out since, changes nothing.
TEST_F(Archive, AResultOnlyTheHistoryKeptEntersTheTableAtTheStart) {
  const std::string archive = testing::newArchiveBytes(3);
  // Marked as having entered the table, while the archive beside it has only empty rows: exactly
  // the state left by a stop between the two writes.
  HistoryEntry result{.date = "20/12/2026", .time = "10:00:00", .lesson = 3, .length = 4,
                      .seconds = 2, .speed = 120, .errors = 1, .enteredTable = true,
                      .pupilName = "Franca", .wrongKeys = {}, .phrase = "asdf"};
  struct Case {
    const char* name;
    HistoryEntry last;
    bool entered;
  } cases[] = {
      {"entered the table", result, true},
      {"never entered it", [&] { HistoryEntry e = result; e.enteredTable = false; return e; }(), false},
      {"a review phrase", [&] { HistoryEntry e = result; e.review = true; return e; }(), false},
  };
  for (const Case& c : cases) {
    writeFileBytes("Franca.rec", archive);
    writeFileBytes("Franca.sto", encodeHistoryLine(c.last));
    HeadlessProgram program;
    program.state.pupil.pupilName = "Franca";
    program.state.pupil.archiveFileName = "Franca.rec";
    ASSERT_TRUE(readUserArchive(program.state)) << c.name;
    ScoreEntry expected{.speed = 120, .date = "20/12/2026", .errors = 1, .lesson = 3};
    EXPECT_EQ(program.state.pupil.scoreTable.front() == expected, c.entered) << c.name;
    // The recovered result has to reach the file as well as the table in memory; when nothing is
    // recovered, the file keeps its bytes.
    EXPECT_EQ(readFileBytes("Franca.rec") != archive, c.entered) << c.name;
    // Read once more, the table stays as it is: the result is in it, or still not.
    std::string after = readFileBytes("Franca.rec");
    // The same program reads again, so it first gives up the lock from its own earlier read.
    program.state.session.archiveLock.reset();
    ASSERT_TRUE(readUserArchive(program.state));
    EXPECT_EQ(readFileBytes("Franca.rec"), after) << c.name;
  }
}

// Two equal results, the second stopped before the archive: the one already in the table
// is the first, so the second still enters it, once.
TEST_F(Archive, ASecondEqualResultOnlyTheHistoryKeptEntersTheTableToo) {
  HistoryEntry result{.date = "20/12/2026", .time = "10:00:00", .lesson = 3, .length = 4,
                      .seconds = 2, .speed = 120, .errors = 1, .enteredTable = true,
                      .pupilName = "Franca", .wrongKeys = {}, .phrase = "asdf"};
  writeFileBytes("Franca.rec", testing::newArchiveBytes(3));
  writeFileBytes("Franca.sto", encodeHistoryLine(result));
  const ScoreEntry expected{.speed = 120, .date = "20/12/2026", .errors = 1, .lesson = 3};
  // Start 1 finds one line in the history and none in the table, and enters it. Start 2 finds two
  // equal lines against one row and adds the second. Start 3 finds two against two and adds
  // nothing. Checking merely whether an equal row is present would stop at one.
  for (int start = 1; start <= 3; ++start) {
    if (start == 2) writeFileBytes("Franca.sto", encodeHistoryLine(result) + encodeHistoryLine(result));
    HeadlessProgram program;
    program.state.pupil.pupilName = "Franca";
    program.state.pupil.archiveFileName = "Franca.rec";
    ASSERT_TRUE(readUserArchive(program.state)) << start;
    const ScoreTable& table = program.state.pupil.scoreTable;
    EXPECT_EQ(std::count(table.begin(), table.end(), expected), start == 1 ? 1 : 2) << start;
  }
}

TEST(ArchiveOnAFullDisk, KeepsTheOldArchiveUntilAWriteSucceeds) {
  // Declared before the program that holds a pointer to it, so it is destroyed after that program.
  MemoryStorage files;
  const std::string before = testing::newArchiveBytes(3);
  files.put("Franca.rec", before);
  HeadlessProgram p(Variant::standard, &files);
  p.state.pupil.archiveFileName = "Franca.rec";
  ASSERT_TRUE(readUserArchive(p.state));
  p.state.pupil.lessonNumber = 7;
  // Set after the read and valid for one replacement only: the first write fails, and the second
  // goes through without further arrangement.
  files.failNextReplace(error::kDiskFull);
  std::optional<ConsoleError> failure = failureOf([&] { writeUserArchive(p.state.session.console.storage(), p.state.pupil); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errorNumber, error::kDiskFull);
  EXPECT_EQ(failure->location, location::kWritingArchive);
  EXPECT_EQ(files.bytesOf("Franca.rec"), before);
  writeUserArchive(p.state.session.console.storage(), p.state.pupil);
  // The lesson changed in memory before the failed write is still there for the second one.
  // Comparing the whole file shows that nothing else in it moved.
  EXPECT_EQ(files.bytesOf("Franca.rec"), testing::newArchiveBytes(7));
}

struct SpeechArchive : Archive {
  // TEST_F needs a fixture without constructor arguments, so the variant is fixed here.
  SpeechArchive() : Archive(Variant::speech) {}
};

TEST_F(SpeechArchive, TheDialogClearsTheScreenAndTheNewArchiveIsAnnouncedAndGreeted) {
  p.state.pupil.pupilName = "Ugo";
  p.state.pupil.archiveFileName = "Ugo.rec";
  p.console.setColour(1, 7, 1);
  p.console.print("title screen");
  double start = p.device.steadySeconds();
  p.device.elapse(3);  // the pupil listens to the first line
  p.device.type("?s");
  EXPECT_TRUE(readUserArchive(p.state));
  // The first 3 seconds are the pupil's own wait. An existing archive takes 2 + 3 + 3 seconds of
  // greeting, and a new one adds 2 for its announcement, which makes 13 in all.
  EXPECT_DOUBLE_EQ(p.device.steadySeconds() - start, 3 + 2 + 2 + 3 + 3);
  EXPECT_EQ(readFileBytes("Ugo.rec"), kNewArchive);
  std::string seen = p.device.shown().toText();  // at the last pause of the greeting
  // The announcement stands on row 8, the question on rows 11 and 12 and the greeting on rows 13
  // and 14; eleven blank rows complete the 25. The title printed earlier is absent, unlike in the
  // standard variant, which draws over it.
  EXPECT_EQ(seen, std::string(7, '\n') +
                      "L'archivio nuovo è stato creato\n"
                      "\n"
                      "\n"
                      " Non esiste un archivio col nome Ugo\n"
                      " Vuoi aprirne uno nuovo? (si / no)\n"
                      "     Ugo attenzione!\n"
                      "     Quarvento è in partenza!\n" +
                      std::string(11, '\n'));
  EXPECT_EQ(p.device.shown().at(8, 1).foreground, 1);
  EXPECT_EQ(p.screen().toText(), std::string(25, '\n'));
}

// The synthesiser reads row by row: the question never shares a row with the name's end.
TEST_F(SpeechArchive, TheQuestionStandsOnItsOwnRowAfterALongName) {
  struct Case {
    std::string name;
    int questionRow;
  };
  // The text before the name takes 33 columns of 40, starting on row 11. Ugolino fills the row
  // exactly (33 + 7), so the question comes on row 12 with no blank row between. Francesca needs
  // 42 columns, two rows, hence row 13. With 255 letters the text is 288 long and takes eight
  // rows, 11 to 18, hence row 19.
  for (const Case& c : {Case{"Ugolino", 12}, Case{"Francesca", 13}, Case{std::string(255, 'n'), 19}}) {
    HeadlessProgram q(Variant::speech);
    q.console.setWidth(40);
    q.state.pupil.pupilName = c.name;
    q.state.pupil.archiveFileName = "Nuovo.rec";
    q.device.type("n");
    EXPECT_FALSE(readUserArchive(q.state));
    const Screen& seen = q.device.shown();  // while the answer was awaited
    // The screen holds code page 437 text, which is converted before the comparison with the 34
    // characters of the question.
    EXPECT_EQ(cp437::toUtf8(seen.rowText(c.questionRow)).substr(0, 34),
              " Vuoi aprirne uno nuovo? (si / no)") << c.name;
    EXPECT_EQ(seen.rowText(c.questionRow - 1).find("Vuoi"), std::string::npos) << c.name;
  }
}

TEST_F(SpeechArchive, AnExistingArchiveIsGreetedWithPauses) {
  writeFileBytes("Franca.rec", kNewArchive);
  double start = p.device.steadySeconds();
  EXPECT_TRUE(readUserArchive(p.state));
  // No dialog and no announcement here, so only the three pauses of the greeting count.
  EXPECT_DOUBLE_EQ(p.device.steadySeconds() - start, 2 + 3 + 3);
  EXPECT_EQ(p.device.shown().rowText(13).substr(5, 19), "Franca attenzione! ");
  EXPECT_EQ(p.state.pupil.lessonNumber, 1);
}

TEST_F(SpeechArchive, DecliningReturnsToTheTitleScreenWithNoFile) {
  p.device.type("N");
  EXPECT_FALSE(readUserArchive(p.state));
  EXPECT_TRUE(testing::holdsNoFiles(dir.path()));
}

}  // namespace
}  // namespace quarvento

namespace quarvento {
namespace {

TEST(DsaMode, ANewArchiveStartedWithDsaKeepsTheModeAtLaterStartsWithoutIt) {
  TemporaryDirectory dir;
  HeadlessProgram first;
  first.state.pupil.archiveFileName = "Franca.rec";
  first.state.pupil.pupilName = "Franca";
  // Stands for a start at which the mode was requested. The later program leaves it unset, so it
  // can learn of the mode only from the files.
  first.state.session.dsaAsked = true;
  first.device.type("s");
  ASSERT_TRUE(readUserArchive(first.state));
  EXPECT_TRUE(first.state.session.dsa);
  EXPECT_EQ(first.state.pupil.settings.beepMode, BeepMode::off) << "the error tone off in the mode";
  EXPECT_EQ(readFileBytes("Franca.dsa"), "DSA;1\r\n");
  std::string archive = readFileBytes("Franca.rec");
  // Ten score rows and seven settings, 17 lines as without the mode: the mode is kept in a file of
  // its own and adds nothing to the archive.
  EXPECT_EQ(std::count(archive.begin(), archive.end(), '\n'), 17);
  // The first program is still alive while the second opens the same archive, so its lock has to
  // be released here.
  first.state.session.archiveLock.reset();

  HeadlessProgram later;
  later.state.pupil.archiveFileName = "Franca.rec";
  later.state.pupil.pupilName = "Franca";
  ASSERT_TRUE(readUserArchive(later.state));
  EXPECT_TRUE(later.state.session.dsa);
  EXPECT_EQ(later.state.pupil.settings.beepMode, BeepMode::off);
}

TEST(DsaMode, AMissingTurnedOffOrForeignFileLeavesTheModeOff) {
  for (const char* content : {"", "DSA;0\r\n", "DSA;1x\r\n", "dsa"}) {
    TemporaryDirectory dir;
    writeFileBytes("Franca.rec", kNewArchive);
    // The empty string stands for the case with no such file at all; the others are written as
    // they are. The match is exact, so a trailing x or lower-case letters do not turn the mode on.
    if (*content != '\0') writeFileBytes("Franca.dsa", content);
    HeadlessProgram p;
    p.state.pupil.archiveFileName = "Franca.rec";
    p.state.pupil.pupilName = "Franca";
    ASSERT_TRUE(readUserArchive(p.state)) << content;
    EXPECT_FALSE(p.state.session.dsa) << content;
    EXPECT_EQ(readFileBytes("Franca.rec"), kNewArchive) << "the archive untouched";
  }
  TemporaryDirectory dir;
  writeFileBytes("Franca.rec", kNewArchive);
  writeFileBytes("Franca.dsa", "DSA;1\n");  // an editor's line end
  HeadlessProgram p;
  p.state.pupil.archiveFileName = "Franca.rec";
  p.state.pupil.pupilName = "Franca";
  ASSERT_TRUE(readUserArchive(p.state));
  EXPECT_TRUE(p.state.session.dsa);
}

// The second line chooses the browser's pale blue background; anything else is cream.
TEST(DsaMode, TheSecondLineGivesTheBackgroundOfThePhraseRows) {
  struct Case {
    const char* content;
    bool on;
    DsaBackground background;
  };
  // The background is read even when the mode is off, as the third case shows. Bare line feeds and
  // a missing final line end are accepted. Position matters: with the two lines swapped neither is
  // recognised, so the mode stays off and the background cream.
  for (const Case& c : {Case{"DSA;1\r\nSFONDO;azzurro\r\n", true, DsaBackground::paleBlue},
                        Case{"DSA;1\nSFONDO;azzurro", true, DsaBackground::paleBlue},
                        Case{"DSA;0\r\nSFONDO;azzurro\r\n", false, DsaBackground::paleBlue},
                        Case{"DSA;1\r\nSFONDO;rosso\r\n", true, DsaBackground::cream},
                        Case{"DSA;1\r\n", true, DsaBackground::cream},
                        Case{"SFONDO;azzurro\r\nDSA;1\r\n", false, DsaBackground::cream}}) {
    TemporaryDirectory dir;
    writeFileBytes("Franca.rec", kNewArchive);
    writeFileBytes("Franca.dsa", c.content);
    HeadlessProgram p;
    p.state.pupil.archiveFileName = "Franca.rec";
    p.state.pupil.pupilName = "Franca";
    ASSERT_TRUE(readUserArchive(p.state)) << c.content;
    EXPECT_EQ(p.state.session.dsa, c.on) << c.content;
    EXPECT_EQ(p.state.session.dsaBackground, c.background) << c.content;
  }
}

}  // namespace
}  // namespace quarvento
