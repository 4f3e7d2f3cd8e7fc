// Hostile keyboard input to the real program under a pseudo-terminal: bytes that are no
// keys, control bytes, escape sequences cut in two, ten thousand keys pasted at once, and a
// window resized in the middle of a phrase. The program counts what is a key, drops what is
// not, and goes on.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "tests/reliability/support.h"

namespace quarvento::reliability {
namespace {

using namespace std::chrono_literals;
using e2e::TerminalSession;

constexpr int kWidth = 40;
constexpr int kPastedKeys = 10'000;

// Bytes that give no key: malformed UTF-8 and characters code page 437 lacks.
const std::string kNoKeys[] = {
    "\xFF",
    "\xFE",
    "\x80",
    "\xBF",
    "\xC0\xAF",
    "\xE0\x80\xAF",
    "\xED\xA0\x80",
    "\xF5\x80\x80\x80",
    "\xF4\x90\x80\x80",
    "\xE2\x82\xAC" /* € */,
    "\xE4\xB8\xAD" /* 中 */,
    "\xF0\x9F\x98\x80" /* an emoji */,
    std::string(1, '\0'),
};

// Every control byte but line feed (a CR LF pair is one Enter), and Delete: each is a key,
// and a wrong one in a phrase of lesson 1. Esc is followed by a byte that starts no sequence.
std::string controlBytes() {
  std::string bytes;
  for (char c = 1; c < 32; ++c)
    if (c != '\n') bytes += c;
  return bytes + '\x7F';
}
constexpr int kControlKeys = 31;

struct FurnishedClassroom : Classroom {
  FurnishedClassroom() { furnishClassroom(); }
};

class HostileKeys : public ::testing::Test {
 protected:
  ~HostileKeys() override { tallyInputs(inputs); }

  // The program at the first phrase, shown and waiting for its first key.
  void startPhrase() {
    ASSERT_TRUE(reachMenu(session)) << session.screenText();
    session.type("F");
    ASSERT_TRUE(session.waitUntil([&] { return view().line(2) == " asdf"; }))
        << session.screenText();
    ASSERT_TRUE(session.waitForQuiet());
  }

  void send(std::string_view bytes) {
    session.type(bytes);
    inputs += static_cast<long>(bytes.size());
  }

  // Pasted keys come faster than the program can show them: sent in parts, with the
  // screen read in between, so that neither side waits for the other for ever.
  void paste(const std::string& bytes) {
    constexpr std::size_t kPart = 1024;
    for (std::size_t at = 0; at < bytes.size(); at += kPart) {
      send(std::string_view(bytes).substr(at, kPart));
      session.pump(1ms);
    }
  }

  // The rest of the phrase and the result's error count.
  std::string finishPhrase(std::string_view rest = kPhrase) {
    send(rest);
    EXPECT_TRUE(session.waitForText("F=Fine", 30s)) << session.screenText();
    session.waitForQuiet();
    return view().line(22);
  }

  void endAtTheMenu() {
    send("F");
    ASSERT_TRUE(session.waitForText("Esci al DOS")) << session.screenText();
    send("es");
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_TRUE(session.terminalRestored());
  }

  e2e::ConsoleView view() const { return session.console(kWidth); }

  FurnishedClassroom classroom;
  TerminalSession session{programOptions()};
  long inputs = 0;
};

std::string errorsLine(int errors) { return " errori:    " + std::to_string(errors); }

TEST_F(HostileKeys, MalformedUtf8GivesNoKeyAndEveryControlByteIsOneWrongKey) {
  startPhrase();
  for (const std::string& bytes : kNoKeys) send(bytes);
  send(controlBytes());
  EXPECT_EQ(finishPhrase(), errorsLine(kControlKeys));
  endAtTheMenu();
}

// A sequence whose halves come close together is one key; one cut after "ESC [" whose
// second half comes after the input has gone quiet is Esc and the characters as typed; an
// Esc that came alone is Esc, and the sequence its late rest makes is still that key.
TEST_F(HostileKeys, EscapeSequencesCutInTwoAreOneKeyOrEscAndTheirCharacters) {
  startPhrase();
  const struct {
    std::string first, second;
    std::chrono::milliseconds gap;
    int keys;
  } cuts[] = {
      {"\x1b[", "A", 0ms, 1},     {"\x1b", "OP", 0ms, 1},   {"\x1b[2", "1~", 0ms, 1},
      {"\x1b[1;", "5C", 0ms, 1},  {"\x1b[", "B", 400ms, 3}, {"\x1b", "[3~", 400ms, 2},
      {"\xC3", "\xA8", 400ms, 0}, {"\xC3", "\xA8", 0ms, 1},
  };
  int keys = 0;
  for (const auto& cut : cuts) {
    send(cut.first);
    if (cut.gap > 0ms) session.pump(cut.gap);
    send(cut.second);
    keys += cut.keys;
  }
  EXPECT_EQ(finishPhrase(), errorsLine(keys));
  endAtTheMenu();
}

TEST_F(HostileKeys, TenThousandKeysPastedIntoAPhraseAreTenThousandWrongKeys) {
  startPhrase();
  auto start = std::chrono::steady_clock::now();
  paste(std::string(kPastedKeys, 'x'));
  EXPECT_EQ(finishPhrase(), errorsLine(kPastedKeys));
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << kPastedKeys << " tasti sbagliati in " << seconds << " s\n";
  endAtTheMenu();
}

// Once the keys are all read (the exit question, asked after them, shows), the menu is as
// it was and no file has changed.
TEST_F(HostileKeys, TenThousandKeysPastedAtTheMenuAreIgnored) {
  ASSERT_TRUE(reachMenu(session)) << session.screenText();
  const std::string commands = view().line(20);
  const FolderContents files = classroom.snapshot();
  std::string noise;
  const std::string ignored = "xyz0123456789 ,.;-\t\x01\x7F\xFF";
  for (int key = 0; key < kPastedKeys; ++key) noise += ignored[key % ignored.size()];
  paste(noise);
  send("e");
  ASSERT_TRUE(session.waitForText("Fine lavoro - confermi?(S/N)", 20s)) << session.screenText();
  EXPECT_EQ(view().line(20), commands);
  EXPECT_EQ(classroom.snapshot(), files);
  send("s");
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(session.terminalRestored());
}

// The name keeps what a line holds; its archive takes the first eight characters.
TEST_F(HostileKeys, TenThousandKeysPastedAsANameMakeAnArchiveOfEightCharacters) {
  ASSERT_TRUE(session.waitForText("Come ti chiami? ")) << session.screenText();
  paste(std::string(kPastedKeys, 'z') + "\r");
  ASSERT_TRUE(session.waitForText("(s/n)", 20s)) << session.screenText();
  send("s");
  ASSERT_TRUE(session.waitForText("Esci al DOS")) << session.screenText();
  EXPECT_TRUE(std::filesystem::exists("zzzzzzzz.rec"));
  EXPECT_TRUE(isWholeArchive(testing::readFileBytes("zzzzzzzz.rec")));
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
  EXPECT_TRUE(session.terminalRestored());
}

// Too small a window hides the exercise behind a message; keys typed meanwhile, unseen, are
// dropped, and the exercise comes back as it was once the window is big enough again.
TEST_F(HostileKeys, AWindowResizedDuringAPhraseGivesItBackWhereItWas) {
  startPhrase();
  send("as");
  ASSERT_TRUE(session.waitUntil([&] { return view().line(3) == " as"; })) << session.screenText();
  session.resize(20, 30);
  ASSERT_TRUE(session.waitForText("troppo piccola")) << session.screenText();
  send("d");
  session.pump(200ms);
  session.resize(30, 100);
  ASSERT_TRUE(session.waitUntil([&] { return view().line(2) == " asdf"; })) << session.screenText();
  EXPECT_EQ(view().line(3), " as");
  session.resize(25, 80);
  ASSERT_TRUE(session.waitUntil([&] { return view().line(2) == " asdf"; })) << session.screenText();
  EXPECT_EQ(view().line(3), " as");
  EXPECT_EQ(finishPhrase("df"), errorsLine(0));
  tallyFaults(3);
  endAtTheMenu();
}

}  // namespace
}  // namespace quarvento::reliability
