// The terminal device seen through a real terminal emulator, driven by terminal_probe.

#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <signal.h>

#include "tests/e2e/terminal_session.h"

namespace quarvento::e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kProbeWidth = 40;

TerminalSession::Options probe(std::vector<std::string> arguments = {}) {
  return {.program = programPath("terminal_probe"), .arguments = std::move(arguments)};
}

// The codes the probe has listed, from row 6 on, the rows joined and blanks collapsed.
std::string listedCodes(const TerminalSession& session) {
  ConsoleView view = session.console(kProbeWidth);
  std::string joined = view.text(6) + view.text(7) + view.text(8), codes;
  for (char c : joined)
    if (c != ' ' || (!codes.empty() && codes.back() != ' ')) codes += c;
  while (!codes.empty() && codes.back() == ' ') codes.pop_back();
  return codes;
}

bool waitForCodes(TerminalSession& session, const std::string& codes) {
  return session.waitUntil([&] { return listedCodes(session) == codes; }, 3s);
}

void startProbe(TerminalSession& session) {
  ASSERT_TRUE(session.waitForText("tasti:")) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
}

TEST(TerminalDevice, GlyphsColoursAndTheBorderMarginOnASixteenColourTerminal) {
  TerminalSession session(probe());
  startProbe(session);
  ConsoleView view = session.console(kProbeWidth);
  EXPECT_EQ(view.text(1, 1, 9), "☺☻♥╔═╗│─█");
  EXPECT_EQ(session.cell(1, 21).text, "☺");  // centred: 20 columns of margin on each side
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(view.cell(2, colour + 1).foreground, colour) << colour;
    EXPECT_EQ(view.cell(2, colour + 1).background, 7) << colour;
    EXPECT_EQ(view.cell(3, colour + 1).background, colour) << colour;
    EXPECT_FALSE(view.cell(2, colour + 1).bold) << colour;
  }
  for (auto [row, column] : {std::pair{1, 1}, {1, 20}, {13, 61}, {25, 80}}) {
    EXPECT_EQ(session.cell(row, column).background, 4) << row << "," << column;
    EXPECT_EQ(session.cell(row, column).text, " ");
  }
  EXPECT_EQ(view.cell(5, 1).foreground, 14);
  EXPECT_EQ(view.cell(5, 1).background, 1);
  EXPECT_TRUE(session.alternateScreen());
}

TEST(TerminalDevice, AnEightColourTerminalShowsBrightForegroundsBoldAndBrightBackgroundsPlain) {
  TerminalSession::Options options = probe();
  options.term = "xterm";
  TerminalSession session(options);
  startProbe(session);
  ConsoleView view = session.console(kProbeWidth);
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(view.cell(2, colour + 1).foreground, colour % 8) << colour;
    EXPECT_EQ(view.cell(2, colour + 1).bold, colour >= 8) << colour;
    EXPECT_EQ(view.cell(3, colour + 1).background, colour % 8) << colour;
  }
  EXPECT_EQ(session.cell(1, 1).background, 4);
}

TEST(TerminalDevice, KeysArriveAsCodePage437AndScanCodes) {
  TerminalSession session(probe());
  startProbe(session);
  session.type("òàùèìé");
  session.type(keys::kUp);
  session.type(keys::kF1);
  session.type(keys::kF12);
  session.type(keys::kDelete);
  session.type("\r\x7f\n\b");
  std::string expected = "149 133 151 138 141 130 0:72 0:59 0:134 0:83 13 8 13 8";
  ASSERT_TRUE(waitForCodes(session, expected)) << listedCodes(session);
  // Esc alone is the Esc key once nothing follows it; a sequence cut in two is still one key.
  session.type(keys::kEscape);
  ASSERT_TRUE(waitForCodes(session, expected + " 27")) << listedCodes(session);
  session.type("\x1b[");
  session.pump(10ms);
  session.type("B");
  ASSERT_TRUE(waitForCodes(session, expected + " 27 0:80")) << listedCodes(session);
}

// Keys are timed by their own stamps: a key must be stamped when it comes and handed on at
// once, also after the console has slowed its polls for an idle pupil.
TEST(TerminalDevice, AKeyIsStampedWhenItComesAndHandedOnAtOnce) {
  TerminalSession session(probe());
  startProbe(session);
  std::string expected;
  for (int key = 0; key < 3; ++key) {
    session.pump(2500ms);  // long enough to count as idle
    session.type("t");
    ASSERT_TRUE(session.waitUntil([&] { return listedCodes(session).size() > expected.size(); }, 3s));
    expected = listedCodes(session);
    std::string last = expected.substr(expected.rfind("t:") + 2);
    EXPECT_LT(std::stoi(last), 50) << expected;  // an idle poll lasts 500 ms
  }
}

TEST(TerminalDevice, BlinkingCellsBlinkAndNothingElseIsRedrawn) {
  TerminalSession session(probe());
  startProbe(session);
  ConsoleView view = session.console(kProbeWidth);
  bool seenShown = false, seenHidden = false;
  std::size_t before = session.bytesReceived();
  ASSERT_TRUE(session.waitUntil(
      [&] {
        std::string word = view.text(4, 1, 5);
        seenShown = seenShown || word == "BLINK";
        seenHidden = seenHidden || word == "     ";
        EXPECT_EQ(view.text(4, 6, 6), " fisso");
        return seenShown && seenHidden;
      },
      2s));
  session.pump(1s);
  // About four changes a second of five cells each; a redraw of the screen would be kilobytes.
  EXPECT_LT(session.bytesReceived() - before, 600u);
  EXPECT_FALSE(view.cell(4, 1).blink);  // drawn by the program, not left to the terminal
}

TEST(TerminalDevice, SpeechStyleLeavesBlinkingToTheTerminalAndSendsNothingWhileIdle) {
  TerminalSession session(probe({"speech"}));
  startProbe(session);
  ConsoleView view = session.console(kProbeWidth);
  EXPECT_TRUE(view.cell(4, 1).blink);
  EXPECT_FALSE(view.cell(4, 6).blink);
  std::size_t before = session.bytesReceived();
  session.pump(800ms);
  EXPECT_EQ(session.bytesReceived(), before);
  EXPECT_EQ(view.text(4, 1, 5), "BLINK");
  // The cursor stands at the console's cursor and stays visible even when hidden there.
  session.type("ah");
  ASSERT_TRUE(session.waitForText("97 104")) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  EXPECT_EQ(view.cursor(), std::pair(6, 8));
  EXPECT_TRUE(session.cursorVisible());
}

TEST(TerminalDevice, StandardStyleHidesTheCursorWhenTheConsoleDoes) {
  TerminalSession session(probe());
  startProbe(session);
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.console(kProbeWidth).cursor(), std::pair(6, 1));
  session.type("h");
  ASSERT_TRUE(session.waitForText("104")) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  EXPECT_FALSE(session.cursorVisible());
}

TEST(TerminalDevice, ATooSmallWindowShowsAMessageAndTheProgramResumesWhenEnlarged) {
  TerminalSession session(probe());
  startProbe(session);
  session.resize(20, 30);
  ASSERT_TRUE(session.waitForText("troppo piccola")) << session.screenText();
  ASSERT_TRUE(session.waitForText("40 colonne e 25")) << session.screenText();
  session.type("x");  // unseen, so not taken
  session.pump(100ms);
  session.resize(30, 100);
  ASSERT_TRUE(session.waitForText("tasti:")) << session.screenText();
  ASSERT_TRUE(session.waitForQuiet());
  EXPECT_EQ(session.screenText().find("troppo"), std::string::npos);
  ConsoleView view = session.console(kProbeWidth);  // centred anew: 2 rows and 30 columns of margin
  EXPECT_EQ(session.cell(3, 31).text, "☺");
  EXPECT_EQ(session.cell(2, 31).background, 4);
  EXPECT_EQ(view.cell(3, 16).background, 15);
  session.type("y");
  ASSERT_TRUE(session.waitForText("121")) << session.screenText();
  EXPECT_EQ(view.line(6), "121");
  // The 80-column screen needs 80 columns.
  session.type("w");
  ASSERT_TRUE(session.waitForQuiet());
  EXPECT_EQ(session.cell(3, 11).text, "☺");
  session.resize(25, 79);
  ASSERT_TRUE(session.waitForText("80 colonne e 25")) << session.screenText();
}

// While the window is too small the device's clock stands still, so that a phrase's time
// leaves out the time the pupil could not see it.
TEST(TerminalDevice, TheTimeTooSmallIsLeftOutOfTheClock) {
  TerminalSession session(probe());
  startProbe(session);
  session.type("s");
  ASSERT_TRUE(session.waitForText("s:")) << session.screenText();
  auto started = std::chrono::steady_clock::now();
  session.resize(20, 30);
  ASSERT_TRUE(session.waitForText("troppo piccola")) << session.screenText();
  session.pump(2000ms);
  session.resize(30, 100);
  ASSERT_TRUE(session.waitForText("tasti:")) << session.screenText();
  session.type("s");
  ASSERT_TRUE(session.waitForQuiet());
  std::string shown = session.console(kProbeWidth).line(6);
  ASSERT_NE(shown.find(" s:"), std::string::npos) << session.screenText();
  int sinceMs = std::stoi(shown.substr(shown.rfind("s:") + 2));
  auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(wallMs, 2000);
  EXPECT_LT(sinceMs, wallMs - 1500) << "the two seconds too small were counted: " << shown;
}

struct WayOut {
  const char* name;
  int signal;  // 0: the program ends by itself
  int status;
};

TEST(TerminalDevice, TheTerminalIsGivenBackOnEveryWayOut) {
  for (WayOut way : {WayOut{"normal end", 0, 0}, WayOut{"SIGTERM", SIGTERM, 128 + SIGTERM},
                     WayOut{"SIGHUP", SIGHUP, 128 + SIGHUP}, WayOut{"SIGINT", SIGINT, 128 + SIGINT}}) {
    TerminalSession session(probe());
    startProbe(session);
    ASSERT_TRUE(session.alternateScreen()) << way.name;
    ASSERT_FALSE(session.terminalRestored()) << way.name;
    if (way.signal == 0)
      session.type("q");
    else
      session.signal(way.signal);
    EXPECT_EQ(session.waitForExit(), way.status) << way.name;
    EXPECT_TRUE(session.terminalRestored()) << way.name;
    EXPECT_EQ(session.screenText().find("tasti:"), std::string::npos) << way.name;
  }
}

// A program busy elsewhere when the signal comes is ended from the signal handler itself,
// which gives the terminal back with bytes prepared in advance.
TEST(TerminalDevice, AProgramThatDoesNotReachAWaitIsStillEndedCleanly) {
  TerminalSession session(probe());
  startProbe(session);
  session.type("b");
  session.pump(100ms);
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(4s), 128 + SIGTERM);
  EXPECT_TRUE(session.terminalRestored());
}

TEST(TerminalDevice, AfterBeingStoppedAndContinuedTheProgramTakesTheTerminalBack) {
  TerminalSession session(probe());
  startProbe(session);
  session.signal(SIGSTOP);
  session.pump(50ms);
  // Meanwhile a shell puts the terminal back to lines and writes on it.
  termios lines = session.terminalModes();
  lines.c_lflag |= ICANON | ECHO;
  session.setTerminalModes(lines);
  session.printOnTerminal("\x1b[2J\x1b[H$ ");
  ASSERT_TRUE(session.waitUntil([&] { return session.row(1) == "$"; })) << session.screenText();
  session.signal(SIGCONT);
  ASSERT_TRUE(session.waitForText("tasti:")) << session.screenText();
  EXPECT_EQ(session.terminalModes().c_lflag & (ICANON | ECHO), 0u);
  session.type("a");
  ASSERT_TRUE(waitForCodes(session, "97")) << listedCodes(session);
}

// A terminal that keeps echoing would print every key over the screen: the program says so
// and ends with a failure, whether the change is refused or only partly taken.
TEST(TerminalDevice, ATerminalThatKeepsEchoingIsRefused) {
  for (std::string how : {"refused", "partly"}) {
    TerminalSession session({.program = programPath("terminal_probe"),
                             .environment = {std::string("LD_PRELOAD=") + REFUSING_TERMINAL_LIBRARY,
                                             "REFUSING_TERMINAL=" + how}});
    ASSERT_TRUE(session.waitForText("senza mostrarli")) << how << "\n" << session.screenText();
    EXPECT_EQ(session.waitForExit(), 1) << how;
    EXPECT_TRUE(session.terminalRestored()) << how;
    EXPECT_EQ(session.screenText().find("tasti:"), std::string::npos) << how;
  }
}

// Started with ending signals ignored (nohup, a script's background job), the program leaves
// them ignored; the others still end it cleanly.
TEST(TerminalDevice, EndingSignalsIgnoredAtTheStartStayIgnored) {
  TerminalSession session({.program = "/bin/sh",
                           .arguments = {"-c", "trap '' HUP INT; exec " + programPath("terminal_probe")}});
  startProbe(session);
  session.signal(SIGHUP);
  session.signal(SIGINT);
  session.type("a");
  ASSERT_TRUE(waitForCodes(session, "97")) << listedCodes(session);
  EXPECT_TRUE(session.running());
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
  EXPECT_TRUE(session.terminalRestored());
}

// A terminal that takes no more output (stopped by Ctrl+S here) must not keep the program
// from ending: the line modes go back at once and the last bytes are not waited for.
TEST(TerminalDevice, AStalledTerminalDoesNotHoldTheProgramAtTheEnd) {
  for (WayOut way : {WayOut{"normal end", 0, 0}, WayOut{"SIGTERM", SIGTERM, 128 + SIGTERM}}) {
    TerminalSession session(probe());
    startProbe(session);
    termios flowControl = session.terminalModes();
    flowControl.c_iflag |= IXON;
    session.setTerminalModes(flowControl);
    session.type("\x13");  // XOFF: the terminal stops taking output
    session.pump(50ms);
    if (way.signal == 0)
      session.type("q");
    else
      session.signal(way.signal);
    EXPECT_EQ(session.waitForExit(4s), way.status) << way.name;
    termios after = session.terminalModes();
    EXPECT_NE(after.c_lflag & ECHO, 0u) << way.name;
    EXPECT_NE(after.c_lflag & ICANON, 0u) << way.name;
    session.type("\x11");  // XON, for whatever comes next on this terminal
  }
}

TEST(TerminalDevice, WithoutATerminalTheProgramSaysSoAndEnds) {
  // Standard input from a pipe: the device refuses, and the probe reports its message.
  TerminalSession session({.program = "/bin/sh",
                           .arguments = {"-c", "echo | " + programPath("terminal_probe")}});
  ASSERT_TRUE(session.waitForText("finestra di terminale")) << session.screenText();
  EXPECT_EQ(session.waitForExit(), 1);
}

}  // namespace
}  // namespace quarvento::e2e
