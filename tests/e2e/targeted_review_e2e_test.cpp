// The targeted review in the real programs: a pupil of lesson 21 who gets è wrong presses
// D, is told è, types review phrases that hold it, and the history keeps them as review.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pupil/history_format.h"
#include "tests/e2e/program_steps.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/headless_program.h"

namespace quarvento::e2e {
namespace {

using namespace std::chrono_literals;
using testing::readFileBytes;
using testing::TemporaryDirectory;

// The classroom's own lesson 21: two phrases with è, one without.
const std::vector<std::string> kLessonPhrases = {"il t\xC3\xA8 \xC3\xA8 caldo", "leo va al mare",
                                                 "la mela \xC3\xA8 rossa"};

std::string cp437(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8.compare(i, 2, "\xC3\xA8") == 0) {
      out += '\x8A';
      ++i;
    } else {
      out += utf8[i];
    }
  }
  return out;
}

// Six phrases of the lesson typed earlier, è wrong once in each (as é or e).
std::string earlierHistory() {
  std::string bytes;
  for (int i = 0; i < 6; ++i)
    bytes += encodeHistoryLine({.date = "20/12/2026", .time = "10:00:00", .lesson = 21,
                                .length = 14, .seconds = 9, .speed = 93, .errors = 1,
                                .pupilName = "Marta",
                                .wrongKeys = {{"\x8A", i % 2 == 0 ? "\x82" : "e"}},
                                .phrase = cp437(kLessonPhrases[0])});
  return bytes;
}

void prepareFolder() {
  testing::writeFileBytes("Marta.rec", testing::newArchiveBytes(21));
  testing::writeFileBytes("Marta.sto", earlierHistory());
  std::string lesson;
  for (const std::string& phrase : kLessonPhrases) lesson += "\"" + cp437(phrase) + "\"\r\n";
  testing::writeFileBytes("LIV21.FRA", lesson);
}

// Key by key at a person's pace, each after the echo of the one before: the speech variant
// drops a key typed ahead of the synthesiser. A blank's echo is no text, so its output is
// awaited instead. The last key brings the result, so nothing is awaited after it.
void typeEachAfterItsEcho(TerminalSession& session, const std::string& utf8) {
  ConsoleView view = session.console(kWidth);
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = (static_cast<unsigned char>(utf8[i]) & 0xE0) == 0xC0 ? 2 : 1;
    std::size_t bytesBefore = session.bytesReceived();
    session.type(utf8.substr(i, length));
    i += length;
    if (i == utf8.size()) break;
    if (utf8[i - 1] == ' ') {
      ASSERT_TRUE(session.waitUntil([&] { return session.bytesReceived() > bytesBefore; }, 10s));
      session.waitForQuiet(100ms);
    } else {
      std::string echoed = " " + utf8.substr(0, i);
      ASSERT_TRUE(session.waitUntil([&] { return view.line(3) == echoed; }, 10s)) << session.screenText();
    }
    session.pump(80ms);
  }
}

// The phrase of the exercise, as shown: row 2 from column 2, or row 1 in the speech
// variant once it has been said and repeated.
std::string awaitPhrase(TerminalSession& session, bool speech) {
  ConsoleView view = session.console(kWidth);
  // The speech variant says the phrase, then "Ripeto", then shows it to be copied.
  if (speech) {
    EXPECT_TRUE(session.waitForText("Ripeto", 30s)) << session.screenText();
  }
  bool shown = session.waitUntil(
      [&] {
        std::string line = view.line(speech ? 1 : 2);
        for (const std::string& phrase : kLessonPhrases)
          if (line == (speech ? "" : " ") + phrase) return view.line(3).empty();
        return false;
      },
      30s);
  EXPECT_TRUE(shown) << session.screenText();
  std::string line = view.line(speech ? 1 : 2);
  return speech ? line : line.substr(1);
}

std::vector<HistoryEntry> historyEntries() {
  return decodeHistory(readFileBytes("Marta.sto")).entries;
}

// The same in each program, by its name.
class TargetedReviewProgram : public ::testing::TestWithParam<std::string_view> {};

TEST_P(TargetedReviewProgram, ThePupilWhoMissesTheGraveEIsToldItAndDrillsPhrasesThatHoldIt) {
  std::string_view program = GetParam();
  bool speech = program == "quarventos";
  TemporaryDirectory folder;
  prepareFolder();
  TerminalSession session({.program = programPath(program)});
  startAtTheMenu(session, "Marta");
  ConsoleView view = session.console(kWidth);
  EXPECT_EQ(view.line(24), speech ? "             D. Ripasso mirato" : "             D-Ripasso mirato");

  if (!speech) {
    // One real phrase of the lesson, with è wrong (e first) wherever it comes.
    // Phrases are drawn at random: one without è is typed right and the next one drawn.
    session.type("F");
    for (bool typedWrong = false; !typedWrong;) {
      std::string phrase = awaitPhrase(session, false);
      typedWrong = phrase.find("\xC3\xA8") != std::string::npos;
      std::string typed;
      for (std::size_t i = 0; i < phrase.size(); ++i)
        typed += phrase.compare(i, 2, "\xC3\xA8") == 0 ? "e" + phrase.substr(i++, 2) : phrase.substr(i, 1);
      typeLikeAPerson(session, typed);
      ASSERT_TRUE(session.waitForText("F=Fine", 10s)) << session.screenText();
      session.type(typedWrong ? "F" : "\r");
    }
    ASSERT_TRUE(session.waitForText("Ripasso mirato", 10s)) << session.screenText();
  }
  std::string archiveBefore = readFileBytes("Marta.rec");
  std::size_t entriesBefore = historyEntries().size();

  session.type("D");
  ASSERT_TRUE(session.waitForText("RIPASSO MIRATO", 10s)) << session.screenText();
  ASSERT_TRUE(session.waitForText("cominciare")) << session.screenText();
  std::string named = speech ? "   e accentata: " : "   \xC3\xA8: ";
  EXPECT_EQ(view.line(3).substr(0, named.size()), named) << session.screenText();
  if (!speech) {
    // The è key blinks: in its hidden phase a gap opens in the row of ò à ù.
    EXPECT_TRUE(session.waitUntil([&] { return view.text(10, 5, 29).find("  ") != std::string::npos; }))
        << session.screenText();
  }

  session.type(" ");
  std::string first = awaitPhrase(session, speech);
  EXPECT_NE(first.find("\xC3\xA8"), std::string::npos) << first;
  typeEachAfterItsEcho(session, first);
  ASSERT_TRUE(session.waitForText(speech ? "F Fine" : "F=Fine", 15s)) << session.screenText();
  EXPECT_EQ(view.text(5, 4, 10), "          ") << "no record is announced";
  // The speech variant takes its time to say each phrase and result: one is enough there.
  std::size_t reviewed = 1;
  if (!speech) {
    session.type("\r");
    std::string second = awaitPhrase(session, speech);
    EXPECT_NE(second.find("\xC3\xA8"), std::string::npos) << second;
    typeEachAfterItsEcho(session, second);
    ASSERT_TRUE(session.waitForText("F=Fine", 15s)) << session.screenText();
    reviewed = 2;
  }
  session.type("F");

  ASSERT_TRUE(session.waitForText("Com'è andato il ripasso", 10s)) << session.screenText();
  std::string screen = session.screenText();
  EXPECT_NE(screen.find(speech ? "e accentata:" : "\xC3\xA8:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("prima sbagliavi "), std::string::npos) << screen;
  EXPECT_NE(screen.find("oggi mai: complimenti, Marta!"), std::string::npos) << screen;
  session.type(" ");
  ASSERT_TRUE(session.waitForText("MENU' PRINCIPALE", 10s)) << session.screenText();

  // The review phrases are in the history, marked; the table of the ten best is not
  // touched by them.
  std::vector<HistoryEntry> entries = historyEntries();
  ASSERT_EQ(entries.size(), entriesBefore + reviewed);
  for (std::size_t i = entriesBefore; i < entries.size(); ++i) {
    EXPECT_TRUE(entries[i].review);
    EXPECT_FALSE(entries[i].enteredTable);
    EXPECT_NE(entries[i].phrase.find('\x8A'), std::string::npos);
    EXPECT_EQ(entries[i].errors, 0);
  }
  EXPECT_EQ(readFileBytes("Marta.rec"), archiveBefore);
  if (!speech) {
    EXPECT_FALSE(entries[entriesBefore - 1].review);
    EXPECT_GE(entries[entriesBefore - 1].errors, 1);
  }
  session.type("Es");
  EXPECT_EQ(session.waitForExit(20s), 0);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, TargetedReviewProgram, ::testing::Values("quarvento", "quarventos"),
                         [](const auto& info) { return std::string(info.param); });

// Without a history, and with one whose keys are all typed well, one line and the menu.
TEST(TargetedReviewProgram, WithoutHistoryOrWeakKeysOneLineSaysSoAndTheMenuComesBack) {
  TemporaryDirectory folder;
  testing::writeFileBytes("Marta.rec", testing::newArchiveBytes(21));
  TerminalSession session({.program = programPath("quarvento")});
  ASSERT_TRUE(session.waitForText("Come ti chiami?", 20s)) << session.screenText();
  session.type("Marta\r");
  ASSERT_TRUE(session.waitForText("Ripasso mirato", 20s)) << session.screenText();
  session.type("d");
  ASSERT_TRUE(session.waitForText("Non hai ancora scritto frasi.")) << session.screenText();
  ASSERT_TRUE(session.waitUntil([&] {
    return session.screenText().find("Non hai ancora") == std::string::npos;
  }, 10s)) << session.screenText();
  ASSERT_TRUE(session.waitForText("MENU' PRINCIPALE")) << session.screenText();

  std::string wellTyped;
  for (int i = 0; i < 6; ++i)
    wellTyped += encodeHistoryLine({.date = "20/12/2026", .time = "10:00:00", .lesson = 21,
                                    .length = 14, .seconds = 9, .speed = 93,
                                    .pupilName = "Marta", .wrongKeys = {},
                                    .phrase = cp437(kLessonPhrases[0])});
  testing::writeFileBytes("Marta.sto", wellTyped);
  session.type("D");
  ASSERT_TRUE(session.waitForText("Nessun tasto da ripassare, Marta!")) << session.screenText();
  ASSERT_TRUE(session.waitUntil([&] {
    return session.screenText().find("Nessun tasto") == std::string::npos;
  }, 10s)) << session.screenText();
  ASSERT_TRUE(session.waitForText("MENU' PRINCIPALE")) << session.screenText();
  session.type("Es");
  EXPECT_EQ(session.waitForExit(20s), 0);
}

}  // namespace
}  // namespace quarvento::e2e
