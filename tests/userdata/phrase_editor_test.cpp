#include "userdata/phrase_editor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "console/cp437.h"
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
  std::string bytes;
  for (const std::string& phrase : phrases) bytes += '"' + phrase + "\"\r\n";
  return bytes;
}

const std::vector<std::string> kLesson7{"uno", "due, tre"};

struct Editor : HeadlessProgram {
  Editor() {
    console.setWidth(40);  // as the main menu leaves it, in its red on white
    console.setColour(4, 7, 1);
    state.lessonNumber = 5;
    state.settings.colourMonitor = 1;
    writeFileBytes("LIV07.FRA", lessonFile(kLesson7));
  }

  Next run() { return editPhraseArchive(state); }
  void runUntilTheScriptEnds() { EXPECT_THROW(editPhraseArchive(state), ScriptEnded); }

  // Row as the pupil saw it at the last wait, UTF-8 without trailing blanks.
  std::string shown(int row) const {
    std::string text = cp437::toUtf8(device.shown().rowText(row));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  TemporaryDirectory directory;  // made before the fixture writes its file
};

TEST(PhraseEditor, LessonQuestionAsksAgainUntilALessonFrom1To28) {
  Editor e;
  e.device.type("0\r29\r\rsette\r28.5\r-3\r");
  e.runUntilTheScriptEnds();

  EXPECT_EQ(e.shown(1), "");
  EXPECT_EQ(e.shown(2), "   CORREZIONE/AGGIUNTA  ARCHIVIO FRASI");
  EXPECT_EQ(e.shown(3), "Lezione -3: non c'è, scegli da 1 a 28") << "the last refusal told";
  EXPECT_EQ(e.shown(4), "LEZIONE NUMERO (max.28)?");  // each refused answer is cleared away
  EXPECT_EQ(e.shown(5), "");
  EXPECT_EQ(e.state.lessonNumber, 5) << "no refused answer reaches the lesson";

  Editor again;
  again.device.type(" 7 \rz");
  EXPECT_EQ(again.run(), Next::mainMenu);
  EXPECT_EQ(again.state.lessonNumber, 7);
  EXPECT_EQ(again.state.phraseFileName, "LIV07.FRA");
  EXPECT_EQ(again.state.lessonPhrases.phrases, kLesson7);

  // The same reading as the lesson-change dialog: a sign, a decimal part rounded.
  for (auto [typed, lesson] : {std::pair{"3.6\rz", 4}, {"+3\rz", 3}, {"6.5\rz", 7}}) {
    Editor rounded;
    rounded.device.type(typed);
    EXPECT_EQ(rounded.run(), Next::mainMenu);
    EXPECT_EQ(rounded.state.lessonNumber, lesson) << typed;
  }
}

TEST(PhraseEditor, MenuOnEightyColumnsIgnoresOtherKeys) {
  Editor e;
  e.device.type("7\rxq\x1b");
  e.device.press(scanKey(scan::kF1));
  e.runUntilTheScriptEnds();

  EXPECT_EQ(e.device.shown().width, 80);
  EXPECT_EQ(e.shown(2), "");
  EXPECT_EQ(e.shown(3), " A - AGGIUNGI");
  EXPECT_EQ(e.shown(4), " C - CORREGGI");
  EXPECT_EQ(e.shown(5), " Z - TORNA AL MENU'");
  EXPECT_EQ(e.shown(6), "");
  EXPECT_EQ(e.device.shown().at(3, 2).foreground, 4);
  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile(kLesson7));
}

TEST(PhraseEditor, AddingTakes35CharactersRefuses36AndEndsOnlyAtALoneStar) {
  const std::string longest(35, 'k');
  Editor e;
  e.device.type("7\ra" + longest + "\r" + longest + "x\r *\r**\ra, b\r\r*\rZ");
  EXPECT_EQ(e.run(), Next::mainMenu);

  std::vector<std::string> expected = kLesson7;
  expected.insert(expected.end(), {longest, " *", "**", "a, b", ""});
  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile(expected));
  EXPECT_EQ(e.state.lessonPhrases.phrases, expected);
}

TEST(PhraseEditor, AddingScreenShowsEachLineAndTheRefusal) {
  Editor e;
  e.device.type("7\raprima\r" + std::string(36, 'x') + "\r");
  e.runUntilTheScriptEnds();

  EXPECT_EQ(e.shown(6), "");
  EXPECT_EQ(e.shown(7), "INSERISCI LE FRASI - SCRIVI * PER TERMINARE");
  EXPECT_EQ(e.shown(8), "prima");
  EXPECT_EQ(e.shown(9), "");
  EXPECT_EQ(e.shown(10), std::string(36, 'x'));
  EXPECT_EQ(e.shown(11), "troppo lunga");
  EXPECT_EQ(e.shown(12), "");
}

TEST(PhraseEditor, AStarAtOnceRewritesTheSameFile) {
  Editor e;
  struct stat before {};
  ASSERT_EQ(::stat("LIV07.FRA", &before), 0);
  e.device.type("7\ra*\rz");
  e.run();

  struct stat after {};
  ASSERT_EQ(::stat("LIV07.FRA", &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file replaced the old one";
  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile(kLesson7));
}

TEST(PhraseEditor, CorrectingKeepsOrReplacesEachPhrase) {
  Editor e;
  writeFileBytes("LIV07.FRA", lessonFile({"uno", "due, tre", "quattro"}));
  // Phrase 1 kept with L, phrase 2 replaced after a refused 36-character line,
  // phrase 3 kept by a function key.
  e.device.type("7\rcLc" + std::string(36, 'y') + "\rnuova, \"frase\"\r");
  e.device.press(scanKey(scan::kF1));
  e.device.type("z");
  e.run();

  std::vector<std::string> expected{"uno", "nuova, \"frase\"", "quattro"};
  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile(expected));
  EXPECT_EQ(e.state.lessonPhrases.phrases, expected);
}

TEST(PhraseEditor, CorrectingScreenShowsThePhraseAndTheQuestion) {
  Editor e;
  e.device.type("7\rClc" + std::string(36, 'y') + "\r");
  e.runUntilTheScriptEnds();

  EXPECT_EQ(e.shown(1), "");
  EXPECT_EQ(e.shown(2), "due, tre");
  EXPECT_EQ(e.shown(3), "");
  EXPECT_EQ(e.shown(4), "Lasci o Correggi ?   (L / C)");
  EXPECT_EQ(e.shown(5), "");
  EXPECT_EQ(e.shown(6), "scrivi la nuova frase");
  EXPECT_EQ(e.shown(7), std::string(36, 'y'));
  EXPECT_EQ(e.shown(8), "troppo lunga");
  EXPECT_EQ(e.shown(9), "");
  EXPECT_EQ(e.shown(10), "scrivi la nuova frase");
}

TEST(PhraseEditor, LeavingEveryPhraseAsItWasStillRewritesTheFile) {
  Editor e;
  writeFileBytes("LIV07.FRA", "\"uno\"\r\n\"due\"");  // the last line without its line end
  e.device.type("7\rcLxz");
  e.run();

  EXPECT_EQ(readFileBytes("LIV07.FRA"), lessonFile({"uno", "due"}));
}

TEST(PhraseEditor, AFortyFirstPhraseIsRefusedAndTheFortyStay) {
  std::vector<std::string> forty;
  for (int n = 1; n <= 39; ++n) forty.push_back("frase " + std::to_string(n));
  Editor e;
  writeFileBytes("LIV07.FRA", lessonFile(forty));
  e.device.type("7\raquaranta\rquarantuno\r");
  e.runUntilTheScriptEnds();

  forty.push_back("quaranta");
  EXPECT_EQ(e.state.lessonPhrases.phrases, forty);
  EXPECT_EQ(e.shown(10), "quarantuno");
  EXPECT_EQ(e.shown(11),
            "frase non aggiunta: la lezione ha già 40 frasi, scrivi * per terminare");

  Editor full;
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

  EXPECT_EQ(e.state.lessonPhrases.phraseCount(), 40);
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
  EXPECT_EQ(e.screen().toText(), std::string(25, '\n'));
  EXPECT_EQ(e.cell(1, 1).foreground, 1);
  EXPECT_EQ(e.cell(1, 1).background, 7);
  EXPECT_EQ(e.screen().border, 1);
  struct stat after {};
  ASSERT_EQ(::stat("LIV07.FRA", &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(e.state.lessonNumber, 7);
}

// The phrases a run of draws yields, over a spread of clock readings.
std::set<std::string> drawnPhrases(HeadlessProgram& program) {
  std::set<std::string> drawn;
  for (int second = 0; second < 400; ++second) {
    program.device.setClock(36000 + second * 0.37);
    drawPhrase(program.state);
    drawn.insert(program.state.currentPhrase);
  }
  return drawn;
}

TEST(PhraseEditor, TheNextExerciseDrawsTheEditedPhrasesWhole) {
  Editor e;
  writeFileBytes("LIV07.FRA", lessonFile({"vecchia"}));
  e.device.type("7\rcc(nuova, prima)\rasempre, \"ultima\"\r*\rz");
  e.run();

  EXPECT_EQ(drawnPhrases(e), (std::set<std::string>{"(nuova, prima)", "sempre, \"ultima\""}));
}

}  // namespace
}  // namespace quarvento
