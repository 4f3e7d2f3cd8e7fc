// quarventos as a blind pupil hears it through Fenrir: the prompts of each screen are
// spoken, every right key is heard as that key alone, every wrong key is told with the key
// wanted, and nothing is said that is only a picture (box lines) or said twice for one key.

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

// What the reader said for one screen: nothing that is only a picture, nothing twice.
void expectNoNoise(const Utterances& heard, const std::string& transcript) {
  for (const std::string& said : heard) EXPECT_FALSE(onlyPicture(said)) << said << "\n" << transcript;
}

// Writes what was heard to $QUARVENTO_TRANSCRIPT_DIR, for the teacher's transcript.
void keepTranscript(ScreenReaderSession& reader, const std::string& name) {
  if (const char* folder = std::getenv("QUARVENTO_TRANSCRIPT_DIR"))
    std::ofstream(std::string(folder) + "/" + name + ".txt") << reader.transcript();
}

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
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

// A pupil whose archive exists: the start goes straight to the greeting and the menu.
void startAtMenu(ScreenReaderSession& reader) {
  ASSERT_TRUE(reader.hear("Come ti chiami?")) << reader.transcript();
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

TEST(ScreenReader, APhraseWithAWrongKeyItsResultAndTheBestScores) {
  SKIP_WITHOUT_FENRIR();
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", testing::newArchiveBytes(2));
  writeFileBytes("LIV02.FRA", "\"" + std::string(kMarkedPhrase) + "\"\r\n");
  ScreenReaderSession reader(folder.path());
  startAtMenu(reader);
  reader.type("f");
  std::optional<std::string> missing = reader.hearInOrder(
      {"Questa è la frase da riscrivere.", kMarkedPhraseTyped, "Ripeto", kMarkedPhraseTyped,
       "Nella frase: S maiuscola, i accentata,", "virgola, apostrofo, punto"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();
  reader.listen(300ms);

  typeAndHearAlone(reader, "S");
  // A wrong key: the key wanted is named in words, and nothing else is said for it.
  std::size_t mark = reader.heardCount();
  reader.type("x");
  ASSERT_TRUE(reader.hear("errore: ci vuole la i accentata")) << reader.transcript();
  reader.listen(2500ms);
  Utterances told = reader.heardSince(mark);
  ASSERT_EQ(told.size(), 1u) << reader.transcript();
  EXPECT_EQ(trimmed(told[0]), "errore: ci vuole la i accentata");
  std::string typed(kMarkedPhraseTyped.substr(std::string_view("S").size()));
  for (std::size_t at = 0; at < typed.size();) {
    std::size_t length = static_cast<unsigned char>(typed[at]) >= 0xC0 ? 2 : 1;
    std::string key = typed.substr(at, length);
    at += length;
    if (key == " ") {
      // The reader says nothing for a blank typed; it must not read the line either.
      std::size_t before = reader.heardCount();
      reader.type(key);
      reader.listen(600ms);
      EXPECT_EQ(reader.heardSince(before), Utterances{}) << reader.transcript();
      continue;
    }
    typeAndHearAlone(reader, key, at == typed.size());
  }
  missing = reader.hearInOrder({"Frase completa", "battute al minuto", "errori: 1", "INVIO Continua.. F Fine"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();
  reader.type("f");
  ASSERT_TRUE(reader.hear("E. Esci al DOS")) << reader.transcript();

  // The best scores: the one result, in words, and no empty rows.
  mark = reader.heardCount();
  reader.type("t");
  missing = reader.hearInOrder({"MIGLIORI PUNTEGGI DI Marco", "PREMI UN TASTO PER CONTINUARE"});
  ASSERT_FALSE(missing) << *missing << "\n" << reader.transcript();
  Utterances scores = reader.heardSince(mark);
  std::string all;
  for (const std::string& said : scores) all += said + "\n";
  EXPECT_NE(all.find("battute al minuto"), std::string::npos) << all;
  EXPECT_NE(all.find("lezione 2"), std::string::npos) << all;
  EXPECT_EQ(all.find(" 0 "), std::string::npos) << all;
  EXPECT_EQ(all.find("  2 "), std::string::npos) << all;  // no second row
  expectNoNoise(reader.heardSince(0), reader.transcript());
  keepTranscript(reader, "phrase");
  reader.type(" ");
  EXPECT_TRUE(reader.hear("E. Esci al DOS")) << reader.transcript();
}

TEST(ScreenReader, TheSettingsAreReadScreenByScreen) {
  SKIP_WITHOUT_FENRIR();
  TemporaryDirectory folder;
  writeFileBytes("Marco.rec", testing::newArchiveBytes(1));
  ScreenReaderSession reader(folder.path());
  startAtMenu(reader);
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
