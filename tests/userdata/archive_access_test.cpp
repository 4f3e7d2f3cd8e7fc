// Who may work in an archive of a shared folder, decided before any work is done.

#include "userdata/archive_access.h"

#include <gtest/gtest.h>

#include "pupil/history_format.h"
#include "tests/support/headless_program.h"
#include "userdata/user_archive.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;

// The screen as it is now, after the program went on.
std::string rows11To15(const HeadlessProgram& program) {
  std::string text;
  for (int row = 11; row <= 15; ++row) text += program.line(row) + "\n";
  return text;
}

// Cuts the name to eight characters for the file, so the nine-letter names "Francesca" and
// "Francesco" both give "Francesc.rec"; that is how two pupils meet on one archive here. A shorter
// name such as "Marco" stays whole.
void startAs(HeadlessProgram& program, const std::string& name) {
  program.state.pupil.pupilName = name;
  program.state.pupil.archiveFileName = name.substr(0, 8) + ".rec";
}

TEST(ArchiveAccess, ASecondProgramOfTheSameArchiveIsToldAndAskedTheNameAgain) {
  for (Variant variant : {Variant::standard, Variant::speech}) {
    MemoryStorage folder;
    folder.put("Francesc.rec", testing::newArchiveBytes(5));
    HeadlessProgram francesca(Variant::standard, &folder);
    startAs(francesca, "Francesca");
    // The successful read leaves the archive locked through session.archiveLock. The rest of the
    // test needs that lock held, hence ASSERT and not EXPECT.
    ASSERT_TRUE(readUserArchive(francesca.state));

    HeadlessProgram francesco(variant, &folder);
    startAs(francesco, "Francesco");
    // One key dismisses the message, after which the screen is cleared. The message is therefore
    // looked up in device.shown(), the screen at the last wait, while line(11) gives the screen as
    // it is now.
    francesco.device.type(" ");
    EXPECT_FALSE(readUserArchive(francesco.state));
    // The speech variant starts the text at column 2, the standard one at column 6. The substring
    // counts from 0, hence column - 1; 23 is the length of "L'archivio Francesc.rec".
    const int column = variant == Variant::speech ? 2 : 6;
    EXPECT_EQ(francesco.device.shown().rowText(11).substr(column - 1, 23), "L'archivio Francesc.rec");
    EXPECT_EQ(francesco.state.pupil.lessonNumber, 0) << "nothing of Francesca's archive read";
    EXPECT_EQ(francesco.line(11), "") << "the screen cleared for the name";
    EXPECT_EQ(folder.replaceCount(), 0);

    // Francesca's object is still alive, so the lock has to be dropped by hand. The same waiting
    // program can then read the archive with no further key in its script.
    francesca.state.session.archiveLock.reset();  // Francesca's program ends
    EXPECT_TRUE(readUserArchive(francesco.state));
    EXPECT_EQ(francesco.state.pupil.lessonNumber, 5);
  }
}

TEST(ArchiveAccess, AnArchiveThatCannotBeSavedIsSaidBeforeAnyWork) {
  MemoryStorage folder;
  folder.put("Marco.rec", testing::newArchiveBytes(3));
  folder.makeReadOnly("Marco.rec");
  // Nuovo.rec is marked but not created, so the second name goes through the path of a new pupil.
  // The check on bytesOf at the end makes sure that finding this out left no file behind.
  folder.makeReadOnly("Nuovo.rec");  // a folder where no new file can be made
  for (const char* name : {"Marco", "Nuovo"}) {
    HeadlessProgram program(Variant::standard, &folder);
    startAs(program, name);
    program.device.type(" ");
    EXPECT_FALSE(readUserArchive(program.state)) << name;
    // What the pupil saw while the program waited for the key.
    EXPECT_EQ(program.device.shown().rowText(11).substr(5, 28), "Non posso salvare " + std::string(name) + ".rec:");
    EXPECT_EQ(program.device.shown().rowText(14).substr(5, 28), "Chiedi aiuto all'insegnante.");
    // rows11To15 adds a line end even for an empty row, so five line ends mean five empty rows.
    EXPECT_EQ(rows11To15(program), "\n\n\n\n\n") << "no creation dialog follows";
  }
  EXPECT_EQ(folder.replaceCount(), 0);
  EXPECT_FALSE(folder.bytesOf("Nuovo.rec"));
}

std::string historyOf(const std::string& pupil) {
  // The entries differ in the pupil's name alone. Each result is a full history line, so lines can
  // be joined to make a history of several pupils.
  HistoryEntry entry{.date = "22/12/2026", .time = "09:00:00", .lesson = 5, .length = 9,
                     .seconds = 6, .speed = 90, .pupilName = pupil, .wrongKeys = {}, .phrase = "sole caldo"};
  return encodeHistoryLine(entry);
}

// Francesca worked in Francesc.rec this morning; Francesco, in the afternoon, is asked.
TEST(ArchiveAccess, APupilIsAskedBeforeWorkingInTheArchiveOfAnother) {
  for (Variant variant : {Variant::standard, Variant::speech}) {
    MemoryStorage folder;
    folder.put("Francesc.rec", testing::newArchiveBytes(5));
    folder.put("Francesc.sto", historyOf("Marta") + historyOf("Francesca"));
    const int column = variant == Variant::speech ? 2 : 6;
    {
      // The inner scope destroys the first program before the second one starts, so any lock in
      // its session cannot get in the way of the second read.
      HeadlessProgram francesco(variant, &folder);
      startAs(francesco, "Francesco");
      francesco.device.type("xn ");  // a key that is no answer, then no, then the message's key
      EXPECT_FALSE(readUserArchive(francesco.state));
      EXPECT_EQ(francesco.device.shown().rowText(11).substr(column - 1, 21), "Allora scrivi un nome");
      EXPECT_EQ(francesco.state.pupil.lessonNumber, 0);
    }
    HeadlessProgram francesco(variant, &folder);
    startAs(francesco, "Francesco");
    // A yes needs one key: no message follows that would wait for another, and the archive is
    // loaded at once.
    francesco.device.type("s");
    EXPECT_TRUE(readUserArchive(francesco.state)) << "the same pupil, the name typed another way";
    EXPECT_EQ(francesco.state.pupil.lessonNumber, 5);
    EXPECT_EQ(folder.replaceCount(), 0);
  }
}

TEST(ArchiveAccess, TheQuestionNamesTheOwnerAndTheOwnerIsNotAsked) {
  MemoryStorage folder;
  folder.put("Francesc.rec", testing::newArchiveBytes(5));
  folder.put("Francesc.sto", historyOf("Francesca"));
  HeadlessProgram francesco(Variant::standard, &folder);
  startAs(francesco, "Francesco");
  francesco.device.type("s");
  ASSERT_TRUE(readUserArchive(francesco.state));
  EXPECT_EQ(francesco.device.shown().rowText(11).substr(5, 23), "L'archivio Francesc.rec");
  // rowText gives raw CP437 bytes, where \x8A is è. The sentence begins with the small letter, as
  // CP437 has no capital È.
  EXPECT_EQ(francesco.device.shown().rowText(12).substr(5, 15), "\x8A di Francesca.");
  EXPECT_EQ(francesco.device.shown().rowText(14).substr(5, 13), "Sei tu? (s/n)");
  // The lock must go before the owner's turn, since this program stays alive until the end of the
  // test.
  francesco.state.session.archiveLock.reset();

  HeadlessProgram francesca(Variant::standard, &folder);
  startAs(francesca, "Francesca");
  // The script is empty, so a question would find no key to read and the test would fail.
  EXPECT_TRUE(readUserArchive(francesca.state)) << "no question, no key needed";
}

TEST(ArchiveAccess, AHistoryThatCannotBeWrittenIsSaidBeforeAnyWork) {
  MemoryStorage folder;
  folder.put("Marco.rec", testing::newArchiveBytes(3));
  folder.put("Marco.sto", historyOf("Marco"));
  // The archive itself stays writable here: a read-only history is enough to refuse the pupil, and
  // the message names the .sto file.
  folder.makeReadOnly("Marco.sto");
  HeadlessProgram program(Variant::standard, &folder);
  startAs(program, "Marco");
  program.device.type(" ");
  EXPECT_FALSE(readUserArchive(program.state));
  EXPECT_EQ(program.device.shown().rowText(11).substr(5, 28), "Non posso salvare Marco.sto:");
}

}  // namespace
}  // namespace quarvento
