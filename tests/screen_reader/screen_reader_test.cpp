// quarventos as a blind pupil hears it through Fenrir, with the settings shipped for schools
// and each utterance taking as long as espeak-ng takes to say it: the prompts of each screen
// are spoken, every right key is heard as that key (with its name where the reader's echo
// cannot tell it apart), every wrong key is told at once with the key wanted, nothing waits
// in silence, and nothing is said that is only a picture (box lines) or said twice for one key.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>

#include "tests/screen_reader/screen_reader_session.h"
#include "tests/support/headless_program.h"

namespace quarvento::screen_reader {
namespace {

using namespace std::chrono_literals;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

// Lesson 2 with one phrase holding a capital, an accented letter, a comma, an apostrophe
// and a full stop (code page 437: 141 is ì).
constexpr std::string_view kMarkedPhrase = "S\x8D, l'ala.";
constexpr std::string_view kMarkedPhraseTyped = "Sì, l'ala.";
// A phrase of every sign a synthesiser leaves out: à ì é, ? ! ; , . and capitals.
constexpr std::string_view kManyMarks = "Citt\x85? S\x8D! L\x85, perch\x82 no; ciao.";

#define SKIP_WITHOUT_FENRIR() \
  if (!fenrirInstalled()) GTEST_SKIP() << "fenrir is not installed (scripts/install-dependencies.sh)"

// Every utterance holding something to say besides box lines, blanks and the commas the
// reader puts between rows.
bool onlyPicture(const std::string& said) {
  std::string rest;
  for (std::size_t i = 0; i < said.size(); ++i) {
    auto byte = static_cast<unsigned char>(said[i]);
    if (byte == 0xE2 && i + 2 < said.size() && (static_cast<unsigned char>(said[i + 1]) & 0xFE) == 0x94) {
      i += 2;
      continue;
    }
    if (byte != ' ' && byte != ',') rest += said[i];
  }
  return !rest.empty() ? false : holdsBoxCharacters(said);
}

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// What the reader said for one screen: nothing that is only a picture, nothing twice, and
// no blank line read while the screen still comes (Fenrir says "blank").
void expectNoNoise(const Utterances& heard, const std::string& transcript) {
  for (const std::string& said : heard) {
    EXPECT_FALSE(onlyPicture(said)) << said << "\n" << transcript;
    EXPECT_NE(trimmed(said), "blank") << transcript;
  }
}

// Writes what was heard to $QUARVENTO_TRANSCRIPT_DIR, for the teacher's transcript.
void keepTranscript(ScreenReaderSession& reader, const std::string& name) {
  if (const char* folder = std::getenv("QUARVENTO_TRANSCRIPT_DIR"))
    std::ofstream(std::string(folder) + "/" + name + ".txt") << reader.transcript();
}

// The reader's echo of one key: the key itself, or for a sign the reader's own name of it
// followed by the sign ("comma,").
bool echoOf(const std::string& said, std::string_view key) {
  std::string text = trimmed(said);
  if (text == key) return true;
  bool letters = text.size() > key.size() &&
                 std::all_of(text.begin(), text.end() - static_cast<std::ptrdiff_t>(key.size()),
                             [](char c) { return c >= 'a' && c <= 'z'; });
  return letters && text.ends_with(key) && !(key[0] >= 'a' && key[0] <= 'z');
}

// Types one key and checks that the reader says that key alone, once (after the last key
// of a phrase the result follows at once).
void typeAndHearAlone(ScreenReaderSession& reader, std::string_view key, bool last = false) {
  std::size_t mark = reader.heardCount();
  reader.type(key);
  ASSERT_TRUE(reader.hearMatching([&](const std::string& said) { return echoOf(said, key); }, 10s))
      << "key " << key << "\n" << reader.transcript();
  reader.listen(300ms);
  Utterances heard = reader.heardSince(mark);
  EXPECT_TRUE(echoOf(heard.front(), key)) << "key " << key << "\n" << reader.transcript();
  if (!last) {
    EXPECT_EQ(heard.size(), 1u) << "key " << key << "\n" << reader.transcript();
  }
  for (std::size_t said = 1; said < heard.size(); ++said)
    EXPECT_FALSE(echoOf(heard[said], key)) << "key " << key << " said twice\n" << reader.transcript();
}

// Types one right key that the reader's echo cannot tell apart and checks that the program
// names it after the echo (a blank has no echo), and nothing else is said for it.
void typeAndHearNamed(ScreenReaderSession& reader, std::string_view key, std::string_view name,
                      bool last = false) {
  std::size_t mark = reader.heardCount();
  reader.type(key);
  ASSERT_TRUE(reader.hearMatching([&](const std::string& said) { return trimmed(said) == name; }, 10s))
      << "key " << key << "\n" << reader.transcript();
  reader.listen(300ms);
  Utterances heard = reader.heardSince(mark);
  std::size_t echoes = key == " " ? 0 : 1;
  if (echoes) {
    EXPECT_TRUE(echoOf(heard.front(), key)) << "key " << key << "\n" << reader.transcript();
  }
  EXPECT_EQ(trimmed(heard.at(echoes)), name) << "key " << key << "\n" << reader.transcript();
  if (!last) {
    EXPECT_EQ(heard.size(), echoes + 1) << "key " << key << "\n" << reader.transcript();
  }
}

std::vector<std::string> utf8Characters(std::string_view text) {
  std::vector<std::string> characters;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = static_cast<unsigned char>(text[at]) >= 0xC0 ? 2 : 1;
    characters.emplace_back(text.substr(at, length));
    at += length;
  }
  return characters;
}

// A pupil whose archive exists: the start goes straight to the greeting and the menu. The
// name is typed on the title, which a key ends at once; the greeting and the menu are waited
// out, as a key ending their pauses makes the reader spell the menu drawn at once.
void startAtMenu(ScreenReaderSession& reader) {
  ASSERT_TRUE(reader.hear("programma Quarvento")) << reader.transcript();
  reader.type("Marco\r");
  std::optional<std::string> missing = reader.hearInOrder({"Marco attenzione!", "lezione numero", "E. Esci al DOS"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();
}

TEST(ScreenReader, ANewPupilStartsHearsTheMenuChangesLessonAndLeaves) {
  SKIP_WITHOUT_FENRIR();
  TemporaryDirectory folder;
  ScreenReaderSession reader(folder.path());
  ASSERT_TRUE(reader.hear("programma Quarvento")) << reader.transcript();
  ASSERT_TRUE(reader.hear("Come ti chiami?")) << reader.transcript();
  for (std::string_view letter : {"M", "a", "r", "t", "a"}) typeAndHearAlone(reader, letter);
  reader.type("\r");
  ASSERT_TRUE(reader.hear("Non esiste un archivio col nome Marta")) << reader.transcript();
  ASSERT_TRUE(reader.hear("Vuoi aprirne uno nuovo?")) << reader.transcript();
  reader.type("s");
  std::optional<std::string> missing = reader.hearInOrder(
      {"L'archivio nuovo è stato creato", "Marta attenzione!", "Quarvento è in partenza!",
       "MENU' PRINCIPALE", "lezione numero 1", "si introducono i tasti:a s d f l spazio",
       "P Preliminare T Tabella record", "F Frasi M Modifica frasi",
       "C Cambio lezione R Riconfigura", "E. Esci al DOS"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();

  // The lesson change: its box stands on blank rows, so only its own words are read.
  std::size_t mark = reader.heardCount();
  reader.type("c");
  std::optional<std::string> question = reader.hear("Nuova lezione");
  ASSERT_TRUE(question) << reader.transcript();
  reader.listen(500ms);
  for (const std::string& said : reader.heardSince(mark)) {
    EXPECT_EQ(said.find(" le "), std::string::npos) << said;
    EXPECT_EQ(said.find(" si "), std::string::npos) << said;
    EXPECT_EQ(said.find("lezione numero"), std::string::npos) << said;
  }
  EXPECT_NE(question->find("I : indice delle lezioni"), std::string::npos) << *question;
  typeAndHearAlone(reader, "2");
  reader.type("\r");
  missing = reader.hearInOrder(
      {"lezione numero 2", "si introduce il tasto: g", "tasti noti:a s d f l"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();

  mark = reader.heardCount();
  reader.type("e");
  std::optional<std::string> exit = reader.hear("Fine lavoro. Confermi?");
  ASSERT_TRUE(exit) << reader.transcript();
  reader.listen(500ms);
  for (const std::string& said : reader.heardSince(mark)) {
    EXPECT_EQ(said.find(" si "), std::string::npos) << said;
    EXPECT_EQ(said.find("lezione"), std::string::npos) << said;
  }
  expectNoNoise(reader.heardSince(0), reader.transcript());
  keepTranscript(reader, "start");
  reader.type("s");
  EXPECT_TRUE(reader.terminal().waitForExit(20s)) << reader.transcript();
}

TEST(ScreenReader, TheDrillNamesEachKeyAndTellsTheWrongOne) {
  SKIP_WITHOUT_FENRIR();
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", testing::newArchiveBytes(28 - 1));  // lesson 27: capitals
  ScreenReaderSession reader(folder.path());
  startAtMenu(reader);
  reader.type("p");
  ASSERT_TRUE(reader.hear("Esercizi preliminari")) << reader.transcript();
  std::size_t drillStart = reader.heardCount();
  bool wrongKeyTried = false;
  for (int trial = 1; trial <= 10; ++trial) {
    std::optional<std::string> prompt = reader.hear("Premi il tasto: ");
    ASSERT_TRUE(prompt) << reader.transcript();
    std::string name = prompt->substr(prompt->find(": ") + 2);
    // A letter is named alone, or as a capital: never a bare sign the voice would skip.
    bool capital = name.size() == std::string(" maiuscola").size() + 1 &&
                   name.ends_with(" maiuscola");
    ASSERT_TRUE(name.size() == 1 || capital) << name;
    std::string key = name.substr(0, 1);
    if (!wrongKeyTried) {
      wrongKeyTried = true;
      std::string wrong = key == "z" ? "x" : "z";
      reader.type(wrong);
      ASSERT_TRUE(reader.hear("errore, hai premuto " + wrong)) << reader.transcript();
      ASSERT_TRUE(reader.hear("Premi il tasto: " + name)) << reader.transcript();
    }
    reader.type(key);
  }
  std::optional<std::string> result = reader.hear("Esercizio completo, errori");
  ASSERT_TRUE(result) << reader.transcript();
  EXPECT_EQ(result->substr(result->find_last_not_of(' ')), "1") << *result;
  ASSERT_TRUE(reader.hear("INVIO. CONTINUA")) << reader.transcript();
  // The strip of trials is a picture: its cells are never read.
  for (const std::string& said : reader.heardSince(drillStart))
    EXPECT_FALSE(holdsBoxCharacters(said)) << said << "\n" << reader.transcript();
  expectNoNoise(reader.heardSince(0), reader.transcript());
  keepTranscript(reader, "drill");
  reader.type("z");
  EXPECT_TRUE(reader.hear("E. Esci al DOS")) << reader.transcript();
}

TEST(ScreenReader, APhraseWithAWrongKeyAndItsResult) {
  SKIP_WITHOUT_FENRIR();
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", testing::newArchiveBytes(2));
  writeFileBytes("LIV02.FRA", "\"" + std::string(kMarkedPhrase) + "\"\r\n");
  ScreenReaderSession reader(folder.path());
  startAtMenu(reader);
  reader.type("f");
  std::optional<std::string> missing = reader.hearInOrder(
      {"Questa è la frase da riscrivere.", kMarkedPhraseTyped, "Premi TAB per sentire il resto,",
       "CANCELLA per il tasto da premere.", "Ripeto", kMarkedPhraseTyped,
       "Nella frase: S maiuscola, i accentata,", "virgola, apostrofo, punto"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();
  reader.listen(300ms);

  typeAndHearNamed(reader, "S", "S maiuscola");
  // A wrong key: the key wanted, then the key typed, and nothing else is said for it.
  std::size_t mark = reader.heardCount();
  reader.type("x");
  ASSERT_TRUE(reader.hear("ci vuole la i accentata, non la x")) << reader.transcript();
  reader.listen(2500ms);
  Utterances told = reader.heardSince(mark);
  ASSERT_EQ(told.size(), 1u) << reader.transcript();
  EXPECT_EQ(trimmed(told[0]), "ci vuole la i accentata, non la x");
  // Every key but a plain letter is named after the reader's echo, the blank in its place.
  struct Typed {
    std::string_view key;
    std::string_view name;  // empty: the echo alone
  };
  const Typed rest[] = {{"ì", "i accentata"}, {",", "virgola"}, {" ", "spazio"}, {"l", ""},
                        {"'", "apostrofo"},   {"a", ""},        {"l", ""},        {"a", ""},
                        {".", "punto"}};
  for (const Typed& typed : rest) {
    bool last = &typed == &rest[std::size(rest) - 1];
    if (typed.name.empty())
      typeAndHearAlone(reader, typed.key, last);
    else
      typeAndHearNamed(reader, typed.key, typed.name, last);
  }
  missing = reader.hearInOrder({"Frase completa", "battute al minuto", "errori: 1", "INVIO Continua.. F Fine"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();
  reader.type("f");
  ASSERT_TRUE(reader.hear("E. Esci al DOS, H tutte le scelte")) << reader.transcript();
  expectNoNoise(reader.heardSince(0), reader.transcript());
  keepTranscript(reader, "phrase");
}

// The best scores: the one result, in words, on a line of its own.
TEST(ScreenReader, TheBestScoresAreReadAResultALineInWords) {
  SKIP_WITHOUT_FENRIR();
  TemporaryDirectory folder;
  std::string archive = testing::newArchiveBytes(2);
  archive.replace(0, archive.find('\n') + 1, "64,\"23/12/2026\",1,2\r\n");
  writeFileBytes("Marco.rec", archive);
  ScreenReaderSession reader(folder.path());
  startAtMenu(reader);
  std::size_t mark = reader.heardCount();
  reader.type("t");
  std::optional<std::string> missing = reader.hearInOrder(
      {"MIGLIORI PUNTEGGI DI Marco", "1: 64 battute al minuto, 1 errore, lezione 2, il 23 dicembre 2026",
       "PREMI UN TASTO PER CONTINUARE"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();
  for (const std::string& said : reader.heardSince(mark))
    EXPECT_EQ(said.find("2: "), std::string::npos) << "an empty row read\n" << reader.transcript();
  expectNoNoise(reader.heardSince(0), reader.transcript());
  keepTranscript(reader, "scores");
  reader.type(" ");
  EXPECT_TRUE(reader.hear("E. Esci al DOS")) << reader.transcript();
}

// The marks of a phrase full of them, every one named in order; Tab reads the rest of the
// phrase with its marks, Backspace names the next key, neither is an error; a wrong key is
// told at once, while the reader still says the key before it.
TEST(ScreenReader, EveryMarkNamedTabReadsTheRestAndAWrongKeyIsToldAtOnce) {
  SKIP_WITHOUT_FENRIR();
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", testing::newArchiveBytes(2));
  writeFileBytes("LIV02.FRA", "\"" + std::string(kManyMarks) + "\"\r\n");
  ScreenReaderSession reader(folder.path());
  startAtMenu(reader);
  reader.type("f");
  std::optional<std::string> missing = reader.hearInOrder(
      {"Ripeto", "Nella frase: C maiuscola, a accentata,", "punto interrogativo, S maiuscola,",
       "i accentata, punto esclamativo,", "L maiuscola, a accentata, virgola,",
       "e con accento acuto, punto e virgola,", "punto"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();
  reader.listen(300ms);

  typeAndHearNamed(reader, "C", "C maiuscola");
  std::size_t mark = reader.heardCount();
  reader.type("\t");
  missing = reader.hearInOrder({"Resto: ittà, a accentata,", "punto interrogativo.", "Sì, S maiuscola,",
                                "punto esclamativo.", "perché, e con accento acuto.", "punto e virgola.",
                                "ciao, punto."});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();
  reader.type("\x7f");  // Backspace, as a terminal sends it
  ASSERT_TRUE(reader.hear("prossimo tasto: i")) << reader.transcript();
  reader.listen(300ms);
  typeAndHearAlone(reader, "i");

  // The wrong key comes while the echo of the right one before it is still being said.
  reader.type("t");
  ASSERT_TRUE(reader.hearMatching([&](const std::string& said) { return echoOf(said, "t"); }, 10s))
      << reader.transcript();
  reader.listen(150ms);
  auto typedAt = std::chrono::steady_clock::now();
  reader.type("k");
  ASSERT_TRUE(reader.hear("ci vuole la t, non la k", 5s)) << reader.transcript();
  auto toldAfter = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - typedAt);
  EXPECT_LE(toldAfter.count(), 300) << reader.transcript();
  RecordProperty("wrong_key_told_after_ms", static_cast<int>(toldAfter.count()));
  for (const std::string& said : reader.heardSince(mark)) EXPECT_EQ(said.find("ci vuole la i"), std::string::npos) << said;

  // One error in the copy: the k, and neither Tab nor Backspace. A key typed ahead of the
  // one before is lost, so each waits a moment.
  for (const std::string& key : utf8Characters("tà? Sì! Là, perché no; ciao.")) {
    reader.type(key);
    reader.listen(250ms);
  }
  missing = reader.hearInOrder({"Frase completa", "errori: 1"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();
  expectNoNoise(reader.heardSince(0), reader.transcript());
  keepTranscript(reader, "marks");
}

// No silence: a lesson that does not exist is told with the lessons there are; the index is
// heard from 1 to 28, in order, a page at a time; the editor's save is told.
TEST(ScreenReader, ARefusedLessonTheIndexInOrderAndTheEditorsSaveAreTold) {
  SKIP_WITHOUT_FENRIR();
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", testing::newArchiveBytes(1));
  ScreenReaderSession reader(folder.path());
  startAtMenu(reader);
  reader.type("c");
  ASSERT_TRUE(reader.hear("Nuova lezione")) << reader.transcript();
  reader.type("40\r");
  std::optional<std::string> missing =
      reader.hearInOrder({"Lezione 40: non c'è, scegli da 1 a 28", "Nuova lezione"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();

  reader.type("i\r");
  std::size_t mark = reader.heardCount();
  ASSERT_TRUE(reader.hear("lezione 1: a s d f l spazio")) << reader.transcript();
  for (std::string_view firstOfPage : {"lezione 8:", "lezione 15:"}) {
    reader.type(" ");
    ASSERT_TRUE(reader.hear(firstOfPage)) << reader.transcript();
  }
  reader.type(" ");
  missing = reader.hearInOrder({"lezione 22:", "lezione 28:", "PREMI UN TASTO PER CONTINUARE"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();
  std::string index;
  for (const std::string& said : reader.heardSince(mark)) index += said + "\n";
  std::size_t at = 0;
  for (int lesson = 1; lesson <= 28; ++lesson) {
    std::size_t found = index.find("lezione " + std::to_string(lesson) + ":", at);
    ASSERT_NE(found, std::string::npos) << "lesson " << lesson << " in order\n" << index;
    at = found + 1;
  }
  EXPECT_NE(index.find("lezione 28: invio"), std::string::npos) << index;
  reader.type(" ");
  ASSERT_TRUE(reader.hear("D. Ripasso mirato")) << reader.transcript();  // after a lesson answer

  reader.type("m");
  ASSERT_TRUE(reader.hear("LEZIONE NUMERO")) << reader.transcript();
  reader.type("1\r");
  ASSERT_TRUE(reader.hear("AGGIUNGI")) << reader.transcript();
  reader.type("a");
  ASSERT_TRUE(reader.hear("INSERISCI LE FRASI")) << reader.transcript();
  reader.type("la sala\r");
  reader.listen(500ms);
  reader.type("*\r");
  ASSERT_TRUE(reader.hear("Frasi salvate: lezione 1")) << reader.transcript();
  EXPECT_NE(testing::readFileBytes("LIV01.FRA").find("\"la sala\"\r\n"), std::string::npos);

  // Back from the editor the menu is short; H says the whole of it.
  reader.type("z");
  ASSERT_TRUE(reader.hear("E. Esci al DOS, H tutte le scelte")) << reader.transcript();
  reader.type("h");
  ASSERT_TRUE(reader.hear("C Cambio lezione R Riconfigura")) << reader.transcript();
  expectNoNoise(reader.heardSince(0), reader.transcript());
  keepTranscript(reader, "index");
}

TEST(ScreenReader, TheSettingsAreReadScreenByScreen) {
  SKIP_WITHOUT_FENRIR();
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", testing::newArchiveBytes(1));
  ScreenReaderSession reader(folder.path());
  startAtMenu(reader);
  // Fenrir takes a bare Esc to stop its speech: Z leaves as well, and the screen says so.
  reader.type("r");
  std::optional<std::string> heard = reader.hearInOrder({"Riconfigurazione del programma", "o Z esci"});
  ASSERT_FALSE(heard) << *heard << "\n" << reader.transcript();
  reader.type("z");
  ASSERT_TRUE(reader.hear("E. Esci al DOS, H tutte le scelte")) << reader.transcript();
  reader.type("r");
  ASSERT_TRUE(reader.hear("Riconfigurazione del programma")) << reader.transcript();
  reader.type("\r");
  std::optional<std::string> missing =
      reader.hearInOrder({"Monitor a colori o monocromatico?", "SPAZIO : cambia INVIO : conferma"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();
  std::size_t mark = reader.heardCount();
  reader.type(" ");
  ASSERT_TRUE(reader.hear("monocromatico")) << reader.transcript();
  reader.listen(300ms);
  // The new value alone, once: the question is not read again.
  int values = 0;
  for (const std::string& said : reader.heardSince(mark)) {
    values += said.find("monocromatico") != std::string::npos;
    EXPECT_EQ(said.find("Monitor a colori"), std::string::npos) << said;
  }
  EXPECT_EQ(values, 1) << reader.transcript();
  // Each Enter confirms a screen; the next one is read from its question.
  for (std::string_view question :
       {"Schermo intero o mezzo schermo?", "Regola il segnale acustico", "Scegli se far suonare una musichetta",
        "Scegli se far sentire i punteggi", "Scegli se attivare o disattivare", "Modalità DSA",
        "lezione numero 1"}) {
    reader.type("\r");
    ASSERT_TRUE(reader.hear(question)) << question << "\n" << reader.transcript();
  }
  expectNoNoise(reader.heardSince(0), reader.transcript());
  keepTranscript(reader, "settings");
}

}  // namespace
}  // namespace quarvento::screen_reader
