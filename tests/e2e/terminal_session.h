#pragma once
// End-to-end tests: a real program started under a pseudo-terminal, its screen read back
// through libvterm, a terminal emulator, the way a pupil would see it.
//
// A session starts the program in the current directory (use testing::TemporaryDirectory
// so that archives land in a fresh folder), with TERM=xterm-256color, a UTF-8 locale and
// SDL's silent "dummy" audio driver unless the options say otherwise, on a terminal of 25
// rows by 80 columns by default. Of the tests' own environment only the sanitizers'
// settings pass on.
//
//   TemporaryDirectory folder;
//   TerminalSession session({.program = programPath("quarvento")});
//   ASSERT_TRUE(session.waitForText("Come ti chiami?")) << session.screenText();
//   session.type("Marco\r");                        // UTF-8, as typed: "ò" arrives as ò
//   session.type(keys::kUp);                        // cursor and function keys as sent
//   ASSERT_TRUE(session.waitForText("Non esiste un archivio"));
//   ConsoleView title = session.console(40);        // the 40-column screen, centred
//   EXPECT_EQ(title.text(5, 12, 16), "   Quarvento    ");
//   EXPECT_EQ(title.cell(5, 12).background, 4);     // console colours, not ANSI numbers
//   session.signal(SIGTERM);
//   EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
//   EXPECT_TRUE(session.terminalRestored());
//
// Every wait pumps the program's output into the emulator and gives up after its timeout
// (a few seconds), answering false, so a test never hangs. Rows and columns are 1-based.
// Colours are reported as console colours 0-15 (the ANSI order mapped back: ANSI 1 red is
// console 4), -1 for the terminal's default colour.

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace quarvento::e2e {

// What cursor and function keys send on an xterm.
namespace keys {
inline constexpr std::string_view kEnter = "\r", kEscape = "\x1b", kBackspace = "\x7f",
                                  kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C",
                                  kLeft = "\x1b[D", kHome = "\x1b[H", kEnd = "\x1b[F",
                                  kPageUp = "\x1b[5~", kPageDown = "\x1b[6~", kInsert = "\x1b[2~",
                                  kDelete = "\x1b[3~", kF1 = "\x1bOP", kF10 = "\x1b[21~",
                                  kF12 = "\x1b[24~";
}  // namespace keys

// A built program of this tree: "quarvento", "quarventos", or a test program of tests/e2e.
std::string programPath(std::string_view name);

// The shared libraries a running process has mapped, by path, each once.
std::vector<std::string> mappedLibraries(pid_t pid);

struct TerminalCell {
  std::string text = " ";  // UTF-8; a blank for an empty cell
  int foreground = -1;     // console colour 0-15, -1 for the terminal's default
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

class TerminalSession;

// The console's screen as the terminal shows it: centred, so console cell 1,1 of a 40-column
// screen on an 80-column terminal is terminal cell 1,21.
class ConsoleView {
 public:
  ConsoleView(const TerminalSession& session, int width);
  // `cells` characters of a console row from `column` (the rest of the row when 0), UTF-8.
  std::string text(int row, int column = 1, int cells = 0) const;
  // The whole row without its trailing blanks.
  std::string line(int row) const;
  TerminalCell cell(int row, int column) const;
  // Where the terminal cursor stands in console coordinates.
  std::pair<int, int> cursor() const;

 private:
  const TerminalSession& session_;
  int width_;
  int originRow_;
  int originColumn_;
};

class TerminalSession {
 public:
  struct Options {
    std::string program;
    std::vector<std::string> arguments = {};
    int rows = 25;
    int columns = 80;
    std::string term = "xterm-256color";
    // NAME=value settings for the program's environment; they win over the defaults.
    std::vector<std::string> environment = {};
  };

  explicit TerminalSession(Options options);
  ~TerminalSession();  // a program still running is killed
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Sends text as typed (UTF-8) or the bytes of a key (see keys).
  void type(std::string_view bytes);

  using Duration = std::chrono::milliseconds;
  static constexpr Duration kDefaultTimeout{5000};
  // A time limit stretched by the test's patience (tests/support/patience.h).
  static Duration patient(Duration timeout);

  // True as soon as the text shows anywhere on the screen.
  bool waitForText(std::string_view utf8, Duration timeout = kDefaultTimeout);
  bool waitUntil(const std::function<bool()>& condition, Duration timeout = kDefaultTimeout);
  // True once the program has written nothing for `quiet`.
  bool waitForQuiet(Duration quiet = Duration{150}, Duration timeout = kDefaultTimeout);
  // Takes in the program's output for a while.
  void pump(Duration duration);

  // The terminal's rows as UTF-8 text: one row, or all of them with line ends, without
  // trailing blanks.
  std::string row(int row) const;
  std::string screenText() const;
  TerminalCell cell(int row, int column) const;
  std::pair<int, int> cursor() const { return {cursorRow_, cursorColumn_}; }
  bool cursorVisible() const { return cursorVisible_; }
  bool alternateScreen() const { return alternateScreen_; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  ConsoleView console(int width) const { return ConsoleView(*this, width); }

  // Resizes the terminal, as dragging the window would (the program gets SIGWINCH).
  void resize(int rows, int columns);
  void signal(int number);

  // The exit status (128 + n when ended by signal n), or nothing if it did not end in time.
  std::optional<int> waitForExit(Duration timeout = kDefaultTimeout);
  bool running() const { return !exitStatus_.has_value(); }
  pid_t pid() const { return pid_; }

  // After the program has ended: the main screen is back, the cursor shows, and the line
  // modes (echo, line editing, signals from Ctrl+C) are those the terminal had before.
  bool terminalRestored() const;
  termios terminalModes() const;
  // What another program on the same terminal (a shell, while this one is stopped) may do.
  void setTerminalModes(const termios& modes);
  void printOnTerminal(std::string_view bytes);

  // Bytes the program has written to the terminal so far.
  std::size_t bytesReceived() const { return bytesReceived_; }
  // The program's CPU time so far (user + system) while it runs, and its peak memory once
  // it has ended.
  double cpuSeconds() const;
  // The same by thread: "main" for the program's own, the others by their names.
  std::map<std::string, double> threadCpuSeconds() const;
  long peakMemoryKilobytes() const { return peakMemoryKilobytes_; }

 private:
  friend class ConsoleView;
  bool readOutput(Duration wait);
  void reap(bool block);

  int rows_;
  int columns_;
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;  // kept open to read the line modes the program leaves behind
  termios initialModes_{};
  VTerm* terminal_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool alternateScreen_ = false;
  bool cursorVisible_ = true;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  std::size_t bytesReceived_ = 0;
  std::optional<int> exitStatus_;
  long peakMemoryKilobytes_ = 0;

  friend struct SessionCallbacks;
};

}  // namespace quarvento::e2e
