// The DSA mode in the real program: turned on by --dsa and kept, the phrase spoken through
// the sound output (recorded by SDL's disk driver), silence without the mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "tests/e2e/program_steps.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace quarvento::e2e {
namespace {

using namespace std::chrono_literals;
using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

// No beep or tone, no tunes, no score signals; lesson 1.
const std::string kSilentArchive = testing::emptyScoreRows(10) + "0\r\n0\r\n1\r\n0\r\n1\r\n1\r\n1\r\n";

// The phrase on row 2, once the exercise has drawn it.
bool awaitPhraseDrawn(TerminalSession& session) {
  ConsoleView view = session.console(kWidth);
  // The menu also has text on row 2, its title, so that row alone would pass too early; the box
  // corner on row 7 must be there too. The size check also lets a caller skip the first character
  // of the row.
  return session.waitUntil([&] { return view.line(2).size() > 1 && view.text(7, 4, 1) == "╔"; });
}

// Whether the recorded stream (32-bit floats) holds a sound, not only silence.
bool holdsSound(const std::filesystem::path& file) {
  // No file counts as silence: polling may begin before the sound output has created it, and the
  // run without the mode needs none.
  if (!std::filesystem::exists(file)) return false;
  std::string bytes = readFileBytes(file);
  // The file is read while the program may still be writing it, so an incomplete sample at the end
  // is left out: of 10 bytes, those at 0 and 4 are read and the last 2 ignored.
  for (std::size_t at = 0; at + sizeof(float) <= bytes.size(); at += sizeof(float)) {
    float sample = 0;
    std::memcpy(&sample, bytes.data() + at, sizeof sample);
    if (std::fabs(sample) > 0.02f) return true;
  }
  return false;
}

// Matches any part of the mapped path, so a version suffix does not matter. Ask while the program
// is still running, since the answer comes from its live process.
bool loaded(TerminalSession& session, std::string_view library) {
  for (const std::string& mapped : mappedLibraries(session.pid()))
    if (mapped.find(library) != std::string::npos) return true;
  return false;
}

TEST(DsaModeProgram, ThePhraseIsSpokenWithinASecondOfAppearingAndNothingSoundsWithoutTheMode) {
  for (bool dsa : {true, false}) {
    SCOPED_TRACE(dsa ? "DSA" : "senza");
    // A new folder for each round, made before the files are written by relative name; otherwise
    // the round without the mode would find the Marta.dsa and the recording of the first.
    TemporaryDirectory folder;
    writeFileBytes("Marta.rec", kSilentArchive);
    if (dsa) writeFileBytes("Marta.dsa", "DSA;1\r\n");
    const std::filesystem::path audio = folder.path() / "audio.raw";
    TerminalSession session({.program = programPath("quarvento"),
                             .environment = {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio.string()}});
    startAtTheMenu(session, "Marta");
    session.type("F");
    ASSERT_TRUE(awaitPhraseDrawn(session)) << session.screenText();
    auto shown = std::chrono::steady_clock::now();
    // With the mode the wait is the limit itself. Without it the wait runs its full 1.5 seconds,
    // so that a sound arriving just after the first second is still caught.
    bool heard = session.waitUntil([&] { return holdsSound(audio); }, dsa ? 1s : 1500ms);
    auto after = std::chrono::steady_clock::now() - shown;
    if (dsa) {
      EXPECT_TRUE(heard) << "no speech within a second";
      EXPECT_LT(after, 1s);
      EXPECT_TRUE(loaded(session, "libespeak-ng"));
    } else {
      EXPECT_FALSE(heard);
      EXPECT_FALSE(loaded(session, "libespeak-ng")) << "loaded only in the mode";
      EXPECT_FALSE(loaded(session, "libSDL2"));
    }
    session.signal(SIGTERM);
    session.waitForExit();
  }
}

TEST(DsaModeProgram, DsaIsKeptAtTheNextStartWithoutItAndTheFirstWordIsMarked) {
  TemporaryDirectory folder;
  writeFileBytes("Marta.rec", kSilentArchive);
  // Lesson 1 holds one-word phrases too; the marking needs two words.
  writeFileBytes("LIV01.FRA", "\"la sala\"\r\n");
  {
    TerminalSession first({.program = programPath("quarvento"),
                           .arguments = {"--dsa"},
                           .environment = {"SDL_AUDIODRIVER=dummy"}});
    startAtTheMenu(first, "Marta");
    // E asks to leave and s confirms. The files are read only after the exit, when the program can
    // no longer change them.
    first.type("Es");
    EXPECT_EQ(first.waitForExit(), 0);
  }
  EXPECT_EQ(readFileBytes("Marta.dsa"), "DSA;1\r\n");
  std::string archive = readFileBytes("Marta.rec");
  // Ten score rows and seven settings lines, as before: the mode is kept in its own file and adds
  // no line to the archive.
  EXPECT_EQ(std::count(archive.begin(), archive.end(), '\n'), 17);

  TerminalSession later({.program = programPath("quarvento"), .environment = {"SDL_AUDIODRIVER=dummy"}});
  startAtTheMenu(later, "Marta");
  later.type("F");
  ASSERT_TRUE(awaitPhraseDrawn(later)) << later.screenText();
  ASSERT_TRUE(later.waitForQuiet());
  ConsoleView view = later.console(kWidth);
  // The phrase starts in column 2, so the first character of the row is dropped.
  std::string phrase = view.line(2).substr(1);
  std::size_t firstEnd = phrase.find(' ');
  ASSERT_NE(firstEnd, std::string::npos) << phrase;
  EXPECT_EQ(view.cell(2, 2).background, 1) << "the first word in reverse video";
  // For "la sala" the space is at index 2, so this looks at column 2 + 2 + 1 = 5, the s of the
  // second word.
  EXPECT_EQ(view.cell(2, 2 + static_cast<int>(firstEnd) + 1).background, 7) << "the second not yet";
  later.signal(SIGTERM);
  later.waitForExit();
}

// The speech variant in the mode, as its pupil meets it: no clock in the result, the last
// phrases' accuracy, the table of the best by right keys; the archive keeps its speeds.
TEST(DsaModeProgram, TheSpeechVariantTellsRightKeysProgressAndTheirTable) {
  TemporaryDirectory folder;
  writeFileBytes("Marta.rec", kSilentArchive);
  writeFileBytes("LIV01.FRA", "\"sala\"\r\n");
  TerminalSession session({.program = programPath("quarventos"), .arguments = {"--dsa"}});
  startAtTheMenu(session, "Marta");
  ConsoleView view = session.console(kWidth);
  // Sends the keys one at a time, 300 ms apart, instead of in one burst.
  auto typeSlowly = [&](const std::string& keys) {
    for (char key : keys) {
      session.type(std::string(1, key));
      session.pump(300ms);
    }
  };
  session.type("F");
  ASSERT_TRUE(session.waitUntil([&] { return view.line(1) == "sala"; }, 20s)) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet(500ms, 20s));
  typeSlowly("skala");  // k is no key of the phrase
  // The wrong k counts among the keys typed but uses up no letter of the phrase: 4 right of 5 is
  // 80%.
  ASSERT_TRUE(session.waitForText("4 tasti giusti su 5, il 80%", 30s)) << session.screenText();
  ASSERT_TRUE(session.waitForText("INVIO Continua", 30s)) << session.screenText();
  // Looked for only once the closing prompt is up, so the whole result is on the screen.
  for (const char* never : {"velocit", "battute", "RECORD", "CLASSIFICA", "Complimenti", "Ultime"})
    EXPECT_EQ(session.screenText().find(never), std::string::npos) << never << "\n" << session.screenText();

  session.type("\r");
  ASSERT_TRUE(session.waitUntil([&] { return view.line(1) == "sala"; }, 20s)) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet(500ms, 20s));
  typeSlowly("sala");
  // The keys are added up over both phrases, (4 + 4) / (5 + 4) = 88.9%, shown as 89; averaging 80%
  // and 100% would give 90.
  ASSERT_TRUE(session.waitForText("Ultime 2 frasi: il 89% di tasti giusti", 30s)) << session.screenText();
  ASSERT_TRUE(session.waitForText("INVIO Continua", 30s)) << session.screenText();
  session.type("F");
  ASSERT_TRUE(session.waitForText("Esci al DOS", 20s)) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  session.type("T");
  // The second phrase, with no wrong key, ranks above the first with its 80%.
  ASSERT_TRUE(session.waitForText("1: 4 tasti giusti su 4, il 100%, lezione 1", 20s)) << session.screenText();
  EXPECT_EQ(session.screenText().find("battute"), std::string::npos) << session.screenText();
  session.type("Z");
  ASSERT_TRUE(session.waitForText("Esci al DOS", 20s)) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  session.type("Es");
  EXPECT_EQ(session.waitForExit(), 0);

  std::string archive = readFileBytes("Marta.rec");
  // The first score row still begins with a speed of zero, though two phrases were finished.
  EXPECT_EQ(archive.substr(0, 2), "0,") << "no speed enters the archive's table";
  EXPECT_EQ(std::count(archive.begin(), archive.end(), '\n'), 17);
  std::string history = readFileBytes("Marta.sto");
  // One line for each finished phrase.
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 2);
  EXPECT_TRUE(history.ends_with(";dsa\r\n")) << history;
}

}  // namespace
}  // namespace quarvento::e2e
