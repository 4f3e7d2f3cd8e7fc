/*
 * Types scripted keys into the phrase editor and checks the screen, the phrases held in the
 * session and the bytes of the lesson file. A script gives the lesson number and Enter, then a
 * menu letter (a to add, c to correct, z to leave), then whatever that choice asks for. When it
 * ends in z the editor returns and the saved result is examined; when it stops short, ScriptEnded
 * is thrown and the screen of the last wait is examined. The Editor fixture supplies a two-phrase
 * lesson 7, which a test may overwrite before running.
 */
#include "userdata/phrase_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "session/failure_location.h"
#include "session/key_table.h"
#include "session/lesson_phrases.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::HeadlessProgram;
using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

// The file form: every phrase in quotes, CR LF.
std::string lessonFile(const std::vector<std::string>& phrases) {
  // Quotes inside a phrase are not doubled: the phrase a "b" is stored as "a "b"" and CR LF.
  // Expected files with inner quotes rely on this form.
  std::string bytes;
  for (const std::string& phrase : phrases) bytes += '"' + phrase + "\"\r\n";
  return bytes;
}

// The comma in the second phrase shows that a phrase is read as a whole quoted line and not split
// into fields.
const std::vector<std::string> kLesson7{"uno", "due, tre"};

// The directory member is built before the constructor body runs, so LIV07.FRA, a relative name,
// is written there. A second Editor in the same test starts again from the two phrases of
// kLesson7, whatever the first one saved.
struct Editor : HeadlessProgram {
  Editor() {
    console.setWidth(40);  // as the main menu leaves it, in its red on white
    console.setColour(4, 7, 1);
    // Differs from the lesson 7 the scripts ask for, so a test can tell whether an answer has
    // reached the state.
    state.pupil.lessonNumber = 5;
    state.pupil.settings.colourMonitor = true;
    writeFileBytes("LIV07.FRA", lessonFile(kLesson7));
  }

  Next run() { return editPhraseArchive(state); }
  // Running out of keys is the expected end here; a normal return from the editor fails the test.
  void runUntilTheScriptEnds() { EXPECT_THROW(editPhraseArchive(state), ScriptEnded); }

  // Row as the pupil saw it at the last wait, UTF-8 without trailing blanks.
  std::string shown(int row) const {
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text is
    // erased and the row reads as "".
    std::string text = cp437::toUtf8(device.shown().rowText(row));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  TemporaryDirectory directory;  // made before the fixture writes its file
};

TEST(PhraseEditor, LessonQuestionAsksAgainUntilALessonFrom1To28) {
  Editor e;
  // Six answers are refused: 0 and 29 lie just outside the range, then come an empty line, a word,
  // 28.5, which rounds to 29, and a negative number. The script stops there, so the question is
  // still open when the screen is read.
  e.device.type("0\r29\r\rsette\r28.5\r-3\r");
  e.runUntilTheScriptEnds();

  EXPECT_EQ(e.shown(1), "");
  EXPECT_EQ(e.shown(2), "   CORREZIONE/AGGIUNTA  ARCHIVIO FRASI");
  EXPECT_EQ(e.shown(3), "Lezione -3: non c'è, scegli da 1 a 28") << "the last refusal told";
  EXPECT_EQ(e.shown(4), "LEZIONE NUMERO (max.28)?");  // each refused answer is cleared away
  EXPECT_EQ(e.shown(5), "");
  EXPECT_EQ(e.state.pupil.lessonNumber, 5) << "no refused answer reaches the lesson";

  Editor again;
  // Blanks around the number are accepted, unlike the refused answers above.
  again.device.type(" 7 \rz");
  EXPECT_EQ(again.run(), Next::mainMenu);
  EXPECT_EQ(again.state.pupil.lessonNumber, 7);
  EXPECT_EQ(again.state.session.phraseFileName, "LIV07.FRA");
  EXPECT_EQ(again.state.session.lessonPhrases.phrases, kLesson7);

  // The same reading as the lesson-change dialog: a sign, a decimal part rounded.
  for (auto [typed, lesson] : {std::pair{"3.6\rz", 4}, {"+3\rz", 3}, {"6.5\rz", 7}}) {
    // The halfway value 6.5 gives lesson 7, so a half goes up and not to the nearest even number.
    Editor rounded;
    rounded.device.type(typed);
    EXPECT_EQ(rounded.run(), Next::mainMenu);
    EXPECT_EQ(rounded.state.pupil.lessonNumber, lesson) << typed;
  }
}

TEST(PhraseEditor, MenuOnEightyColumnsIgnoresOtherKeys) {
  Editor e;
  // None of x, q, Esc and F1 is a menu letter. The menu must still be waiting after them, with the
  // file unchanged.
  e.device.type("7\rxq\x1b");
  e.device.press(scanKey(scan::kF1));
  e.runUntilTheScriptEnds();

  EXPECT_EQ(e.device.shown().width, 80);
  EXPECT_EQ(e.shown(2), "");
  EXPECT_EQ(e.shown(3), " A - AGGIUNGI");
  EXPECT_EQ(e.shown(4), " C - CORREGGI O ELIMINA");
  EXPECT_EQ(e.shown(5), " Z - TORNA AL MENU'");
  EXPECT_EQ(e.shown(6), "");
  EXPECT_EQ(e.device.shown().at(3, 2).foreground, 4);
  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile(kLesson7));
}

TEST(PhraseEditor, AddingTakes35CharactersRefusesThe36thAndEmptyOnesAndEndsOnlyAtALoneStar) {
  const std::string longest(35, 'k');
  Editor e;
  // The first 35 k's are taken whole. In the second run the x is the 36th character and is
  // dropped, so Enter adds the same 35 again. " *" and "**" are ordinary phrases because they are
  // more than a lone star; the empty line and the three blanks are refused; the bare * ends the
  // adding, and a capital Z leaves.
  e.device.type("7\ra" + longest + "\r" + longest + "x\r *\r**\ra, b\r\r   \r*\rZ");
  EXPECT_EQ(e.run(), Next::mainMenu);

  std::vector<std::string> expected = kLesson7;
  expected.insert(expected.end(), {longest, longest, " *", "**", "a, b"});
  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile(expected));
  EXPECT_EQ(e.state.session.lessonPhrases.phrases, expected);
}

TEST(PhraseEditor, AddingScreenShowsTheLimitWhileTypingAndTheRefusals) {
  Editor e;
  // "prima" is added, the bare Enter is refused, and "due" loses its last letter to the backspace.
  // The script ends in the middle of that third line, so its character count is still on the
  // screen.
  e.device.type("7\raprima\r\rdue\b");
  e.runUntilTheScriptEnds();
  EXPECT_EQ(e.shown(6), "");
  EXPECT_EQ(e.shown(7), "INSERISCI LE FRASI - SCRIVI * PER TERMINARE");
  // Lesson 7 starts with two phrases, so the room told is 40 - 2 = 38.
  EXPECT_EQ(e.shown(8), "si possono aggiungere ancora " +
                            std::to_string(40 - static_cast<int>(kLesson7.size())) +
                            " frasi (al massimo 40)");
  // The count goes with the Enter; lesson 7 has not taught r and m yet.
  EXPECT_EQ(e.shown(9), "prima" + std::string(34, ' ') + "non ancora insegnati: r m");
  EXPECT_EQ(e.shown(10), "");
  EXPECT_EQ(e.shown(11), "");
  EXPECT_EQ(e.shown(12), "frase vuota: non aggiunta, scrivi * per terminare");
  // The note beside the phrase starts at column 40: 2 characters and 37 blanks here, 5 and 34 for
  // "prima".
  EXPECT_EQ(e.shown(13), "du" + std::string(37, ' ') + "(2 di 35)");
  // Drawing the count must put the cursor back after the typed text: two characters, so column 3.
  EXPECT_EQ(e.device.shown().cursorColumn, 3);

  Editor full;
  // The 36th x is not shown on the row; it changes the note beside the 35 accepted ones instead.
  full.device.type("7\ra" + std::string(36, 'x'));
  full.runUntilTheScriptEnds();
  EXPECT_EQ(full.shown(9), std::string(35, 'x') + "    (35 di 35: troppo lunga)");
}

TEST(PhraseEditor, AStarAtOnceRewritesTheSameFile) {
  Editor e;
  // The content is the same before and after, so the bytes alone cannot show that a save took
  // place. The inode number can: a new file made while the old one still exists gets a different
  // one.
  struct stat before {};
  ASSERT_EQ(::stat("LIV07.FRA", &before), 0);
  e.device.type("7\ra*\rz");
  e.run();

  struct stat after {};
  ASSERT_EQ(::stat("LIV07.FRA", &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file replaced the old one";
  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile(kLesson7));
}

// A disk that fills as the lesson is saved: the failure names the file and the place, and
// the lesson stays as it was.
TEST(PhraseEditor, ASaveThatFailsLeavesTheLessonWhole) {
  MemoryStorage files;
  files.put("LIV07.FRA", lessonFile(kLesson7));
  HeadlessProgram p(Variant::standard, &files);
  p.console.setWidth(40);
  p.state.pupil.lessonNumber = 5;
  p.device.type("7\ranuova\r*\rz");
  // Armed before the run, so the first replace the editor attempts fails with a full disk.
  files.failNextReplace(error::kDiskFull);
  // EXPECT_THROW would check the type alone. Catching the error by hand gives access to its
  // number, file and location, and FAIL covers the case where nothing is thrown.
  try {
    editPhraseArchive(p.state);
    FAIL() << "the failed save must reach the failure path";
  } catch (const ConsoleError& failure) {
    EXPECT_EQ(failure.errorNumber, error::kDiskFull);
    EXPECT_EQ(failure.fileName, "LIV07.FRA");
    EXPECT_EQ(failure.location, location::kWritingPhrases);
  }
  EXPECT_EQ(files.bytesOf("LIV07.FRA"), lessonFile(kLesson7));
}

TEST(PhraseEditor, CorrectingKeepsOrReplacesEachPhrase) {
  Editor e;
  writeFileBytes("LIV07.FRA", lessonFile({"uno", "due, tre", "quattro"}));
  // Phrase 1 kept with L, phrase 2 replaced after an empty line was refused, phrase 3 kept
  // by a function key.
  e.device.type("7\rcLc\rnuova, \"frase\"\r");
  e.device.press(scanKey(scan::kF1));
  // Correcting needs no closing star: after the answer for the last phrase the file is saved and
  // the menu is back, so z already leaves it.
  e.device.type("z");
  e.run();

  std::vector<std::string> expected{"uno", "nuova, \"frase\"", "quattro"};
  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile(expected));
  EXPECT_EQ(e.state.session.lessonPhrases.phrases, expected);
}

TEST(PhraseEditor, CorrectingScreenShowsThePhraseAndTheQuestion) {
  Editor e;
  // C opens the correction, L keeps "uno", c picks "due, tre", and the bare Enter is refused. Row
  // 2 then holds the second phrase, so each phrase gets a screen of its own.
  e.device.type("7\rClc\r");
  e.runUntilTheScriptEnds();

  EXPECT_EQ(e.shown(1), "");
  EXPECT_EQ(e.shown(2), "due, tre");
  EXPECT_EQ(e.shown(3), "");
  EXPECT_EQ(e.shown(4), "Lasci, Correggi o Elimina ?   (L / C / E)");
  EXPECT_EQ(e.shown(5), "");
  EXPECT_EQ(e.shown(6), "scrivi la nuova frase");
  EXPECT_EQ(e.shown(7), "");
  EXPECT_EQ(e.shown(8), "frase vuota: non aggiunta");
  EXPECT_EQ(e.shown(9), "");
  EXPECT_EQ(e.shown(10), "scrivi la nuova frase");
  EXPECT_EQ(e.shown(11), std::string(39, ' ') + "(0 di 35)");
}

TEST(PhraseEditor, LeavingEveryPhraseAsItWasStillRewritesTheFile) {
  Editor e;
  writeFileBytes("LIV07.FRA", "\"uno\"\r\n\"due\"");  // the last line without its line end
  // L keeps the first phrase and x, which is none of the three answers, keeps the second. The save
  // also gives the last line the CR LF it lacked.
  e.device.type("7\rcLxz");
  e.run();

  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile({"uno", "due"}));
}

TEST(PhraseEditor, AFortyFirstPhraseIsRefusedAndTheFortyStay) {
  std::vector<std::string> forty;
  for (int n = 1; n <= 39; ++n) forty.push_back("frase " + std::to_string(n));
  Editor e;
  writeFileBytes("LIV07.FRA", lessonFile(forty));
  // The file holds 39 phrases, so "quaranta" takes the last place and "quarantuno" is refused at
  // its Enter.
  e.device.type("7\raquaranta\rquarantuno\r");
  e.runUntilTheScriptEnds();

  forty.push_back("quaranta");
  EXPECT_EQ(e.state.session.lessonPhrases.phrases, forty);
  // Said before each phrase is typed: the room left, then that the lesson is full.
  EXPECT_EQ(e.shown(8), "si può aggiungere ancora una frase (al massimo 40)");
  // Untaught characters are listed once each, in the order they first appear: "quaranta" gives q u
  // r n t, and a is left out because it is taught.
  EXPECT_EQ(e.shown(9), "quaranta" + std::string(31, ' ') + "non ancora insegnati: q u r n t");
  EXPECT_EQ(e.shown(10), "la lezione ha 40 frasi, il massimo: scrivi * per terminare");
  EXPECT_EQ(e.shown(11), "quarantuno");
  EXPECT_EQ(e.shown(12),
            "frase non aggiunta: la lezione ha già 40 frasi, scrivi * per terminare");

  Editor full;
  // The list has grown to forty by now, so this lesson is full before anything is typed and both
  // phrases are refused.
  writeFileBytes("LIV07.FRA", lessonFile(forty));
  full.device.type("7\raquarantuno\rancora\r*\rz");
  full.run();
  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile(forty));
}

TEST(PhraseEditor, ALessonFileLongerThanTheTableKeepsItsLaterLines) {
  std::vector<std::string> fortyFive;
  for (int n = 1; n <= 45; ++n) fortyFive.push_back("frase " + std::to_string(n));
  Editor e;
  writeFileBytes("LIV07.FRA", lessonFile(fortyFive));
  // Adding is refused; correcting goes through the forty the table holds.
  e.device.type("7\ranuova\r*\rc" + std::string(39, 'L') + "cultima\rz");
  e.run();

  EXPECT_EQ(e.state.session.lessonPhrases.phraseCount(), 40);
  // Thirty-nine L's keep phrases 1 to 39, so c falls on the fortieth, which is index 39.
  fortyFive[39] = "ultima";
  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile(fortyFive));
}

TEST(PhraseEditor, LeavingGivesTheMenuAClearedFortyColumnScreenAndWritesNothing) {
  Editor e;
  struct stat before {};
  ASSERT_EQ(::stat("LIV07.FRA", &before), 0);
  e.device.type("7\rz");
  EXPECT_EQ(e.run(), Next::mainMenu);

  EXPECT_EQ(e.console.width(), 40);
  // Twenty-five line ends with nothing between them are 25 empty rows.
  EXPECT_EQ(e.screen().toText(), std::string(25, '\n'));
  EXPECT_EQ(e.cell(1, 1).foreground, 1);
  EXPECT_EQ(e.cell(1, 1).background, 7);
  EXPECT_EQ(e.screen().border, 1);
  struct stat after {};
  ASSERT_EQ(::stat("LIV07.FRA", &after), 0);
  // Here the inode number must stay the same: leaving from the menu must not even rewrite the file
  // with equal content.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(e.state.pupil.lessonNumber, 7);
}

TEST(PhraseEditor, CorrectingDeletesAPhraseButNeverTheLastOne) {
  Editor e;
  writeFileBytes("LIV07.FRA", lessonFile({"uno", "due, tre", "quattro"}));
  // L keeps "uno", e deletes "due, tre" and the next L answers for "quattro". A deletion must go
  // on to the following phrase without skipping one.
  e.device.type("7\rcLeL" "z");
  e.run();
  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile({"uno", "quattro"}));
  EXPECT_EQ(e.state.session.lessonPhrases.phrases, (std::vector<std::string>{"uno", "quattro"}));

  Editor last;
  writeFileBytes("LIV07.FRA", lessonFile({"uno", "due"}));
  // The first e deletes "uno". "due" is then the last phrase left, so the E on it is refused and
  // the message waits for a key.
  last.device.type("7\rceE");
  last.runUntilTheScriptEnds();
  EXPECT_EQ(last.shown(5), "è l'ultima frase della lezione: resta. Premi un tasto.");
  Editor kept;
  writeFileBytes("LIV07.FRA", lessonFile({"uno", "due"}));
  // The x dismisses the refusal; without it the z would be spent on the message and the menu would
  // still be waiting.
  kept.device.type("7\rceEx" "z");
  kept.run();
  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile({"due"}));
}

TEST(PhraseEditor, KeysTheLessonHasNotTaughtArePointedOut) {
  // A letter met twice is listed once, as the i of "hai la zia 1". In "Ada va, Lia no." lesson 26
  // points out the capital L but not the capital A, and lesson 27 neither. The last phrase has 17
  // untaught characters: the list stops after eight and ends in dots.
  struct Case {
    std::string lesson, phrase, warning;
  } cases[] = {
      {"3", "hai la zia 1", "non ancora insegnati: i z 1"},
      {"3", "la salsa ha gas", ""},
      {"26", "Ada va, Lia no.", "non ancora insegnati: L"},
      {"27", "Ada va, Lia no.", ""},
      {"12", "per te \x8A caff\x8A", "non ancora insegnati: \x8A"},
      {"1", "qwertyuiopzxcvbnm", "non ancora insegnati: q w e r t y u i..."},
  };
  for (const Case& c : cases) {
    Editor e;
    // Lesson file names have two digits, so lesson 3 is LIV03.FRA.
    writeFileBytes("LIV" + std::string(c.lesson.size() == 1 ? "0" : "") + c.lesson + ".FRA", lessonFile({"uno"}));
    e.state.session.keyTable = loadKeyTable();  // which hand types a capital's letter
    e.device.type(c.lesson + "\ra" + c.phrase + "\r");
    e.runUntilTheScriptEnds();
    // The padding brings the warning to column 40. It is counted on the CP437 text, one byte for
    // each character; after the change to UTF-8 each è would count as two and shift the expected
    // column.
    std::string beside = c.warning.empty() ? "" : std::string(39 - c.phrase.size(), ' ') + c.warning;
    EXPECT_EQ(e.shown(9), cp437::toUtf8(c.phrase + beside)) << c.phrase;
    EXPECT_EQ(e.state.session.lessonPhrases.phrases.back(), c.phrase);  // a warning, not a refusal
  }
}

// The phrases a run of draws yields, over a spread of clock readings.
std::set<std::string> drawnPhrases(HeadlessProgram& program) {
  std::set<std::string> drawn;
  // 400 draws spread over about 148 seconds of clock time. The set drops repeats, so what remains
  // is which phrases can come up, not how often.
  for (int second = 0; second < 400; ++second) {
    program.device.setClock(36000 + second * 0.37);
    drawPhrase(program.state.session, program.state.pupil.lessonNumber);
    drawn.insert(program.state.session.currentPhrase);
  }
  return drawn;
}

TEST(PhraseEditor, TheNextExerciseDrawsTheEditedPhrasesWhole) {
  Editor e;
  writeFileBytes("LIV07.FRA", lessonFile({"vecchia"}));
  // Correcting replaces "vecchia", then adding appends a second phrase. Comparing the whole set
  // also shows that the old phrase no longer comes up and that no phrase is cut at its comma or
  // quotes.
  e.device.type("7\rcc(nuova, prima)\rasempre, \"ultima\"\r*\rz");
  e.run();

  EXPECT_EQ(drawnPhrases(e), (std::set<std::string>{"(nuova, prima)", "sempre, \"ultima\""}));
}

}  // namespace
}  // namespace quarvento
