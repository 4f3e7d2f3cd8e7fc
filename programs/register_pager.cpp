/*
 * Shows lines on a terminal a screenful at a time until a key or a signal ends it. pageOnTerminal
 * repeats one round: measure the terminal, clamp the top row, draw if something changed, wait,
 * then apply the key's move. The signal handlers only set a flag and write a byte to a pipe that
 * the wait also watches. RawTerminal sets up the terminal, the handlers and the pipe and undoes
 * them when destroyed; since the flags and the pipe are shared by the whole file, only one may
 * exist at a time.
 */
#include "programs/register_pager.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string_view>

namespace quarvento {
namespace {

// volatile sig_atomic_t is the type a signal handler may set while the loop reads it.
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t stopped = 0;  // the signal that ends the paging
// A signal also writes a byte here, so that the wait for a key wakes whenever it came.
int wakeUp[2] = {-1, -1};

// A handler can run between a failed call and the look at its errno, so errno is put back after
// the write. The byte sent is the terminating zero of the empty literal. If the pipe is full the
// write fails without blocking, and the bytes already in it wake the wait anyway.
void wake() {
  int saved = errno;
  [[maybe_unused]] ssize_t written = ::write(wakeUp[1], "", 1);
  errno = saved;
}
void onResize(int) {
  resized = 1;
  wake();
}
void onStop(int signal) {
  stopped = signal;
  wake();
}

enum class Move { none, quit, pageDown, pageUp, lineDown, lineUp, top, bottom };

struct Size {
  int rows = 25, columns = 80;
};

Size terminalSize() {
  winsize size{};
  // A terminal that reports no size, or zero rows or columns, is taken as 25 by 80, so the callers
  // never see a zero.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  return {.rows = size.ws_row, .columns = size.ws_col};
}

// write may take only part of the text, so the rest is offered again; an interruption by a signal
// is retried, and any other failure drops what is left.
void writeAll(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// At most `columns` characters of a UTF-8 line.
std::string cut(const std::string& line, int columns) {
  std::string out;
  int shown = 0;
  for (char c : line) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so a cut never splits
    // one: "èab" cut to 2 keeps the two bytes of "è" and the "a", and stops at "b". Characters are
    // counted, not the columns they fill.
    bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (starts && shown++ == columns) break;
    out += c;
  }
  return out;
}

// The keys a buffer holds, first one only: an escape sequence is one key.
Move moveOf(std::string_view keys) {
  if (keys.empty()) return Move::none;
  // Arrow keys arrive with "[" or with "O" after the escape, depending on the terminal's cursor
  // key mode.
  if (keys.starts_with("\x1b[A") || keys.starts_with("\x1bOA")) return Move::lineUp;
  if (keys.starts_with("\x1b[B") || keys.starts_with("\x1bOB")) return Move::lineDown;
  if (keys.starts_with("\x1b[5~")) return Move::pageUp;
  if (keys.starts_with("\x1b[6~")) return Move::pageDown;
  if (keys.starts_with("\x1b[H") || keys.starts_with("\x1b[1~")) return Move::top;
  if (keys.starts_with("\x1b[F") || keys.starts_with("\x1b[4~")) return Move::bottom;
  // Escape alone quits only when it is the whole buffer. This must come before the next test,
  // which ignores whatever else starts with it.
  if (keys == "\x1b") return Move::quit;
  if (keys.front() == '\x1b') return Move::none;  // another function key
  switch (keys.front()) {
    case ' ': case 'f': return Move::pageDown;
    case 'b': return Move::pageUp;
    case '\r': case '\n': case 'j': return Move::lineDown;
    case 'k': return Move::lineUp;
    case 'g': return Move::top;
    case 'G': return Move::bottom;
    case 'q': case 'Q': case '\x03': return Move::quit;
    default: return Move::none;
  }
}

// Holds the terminal in raw mode for as long as the object lives. It cannot be copied, since a
// second destructor would restore the settings and handlers again.
class RawTerminal {
 public:
  RawTerminal() {
    // Made before the handlers that write to it are installed. Both ends are non-blocking: a
    // handler must never wait, and the draining loop needs a read that fails once the pipe is
    // empty. Without a pipe the ends are -1, which poll skips, and a signal is then noticed only
    // when it interrupts the wait.
    if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) wakeUp[0] = wakeUp[1] = -1;
    ::tcgetattr(STDIN_FILENO, &saved_);
    termios raw = saved_;
    // Keys arrive at once and unechoed, and Ctrl+C comes as the byte 3, which moveOf takes as
    // quit, instead of raising SIGINT. With ICRNL off Enter stays '\r'.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    for (int signal : {SIGWINCH, SIGTERM, SIGHUP, SIGINT}) {
      struct sigaction action {};
      action.sa_handler = signal == SIGWINCH ? onResize : onStop;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, &old_[signal]);
    }
    // Switches to the alternate screen and hides the cursor, so the shell's earlier output is
    // there again at the end.
    writeAll("\x1b[?1049h\x1b[?25l");
  }
  ~RawTerminal() {
    writeAll("\x1b[0m\x1b[?25h\x1b[?1049l");
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    // The old handlers come back before the pipe is closed, so that no handler of this file writes
    // to a closed descriptor.
    for (int signal : {SIGWINCH, SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &old_[signal], nullptr);
    for (int& end : wakeUp) {
      if (end >= 0) ::close(end);
      end = -1;
    }
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  termios saved_{};
  struct sigaction old_[NSIG] {};
};

void draw(const std::vector<std::string>& heading, const std::vector<std::string>& body, int top,
          int rowsForBody, Size size) {
  // The screen is gathered in one string and written in one go, starting with the move home and
  // the clearing.
  std::string screen = "\x1b[H\x1b[2J";
  if (rowsForBody < 1) {
    screen += cut("Finestra troppo piccola: allargala, o q per uscire.", size.columns);
    writeAll(screen);
    return;
  }
  for (const std::string& line : heading) screen += "\x1b[1m" + cut(line, size.columns) + "\x1b[0m\r\n";
  // One past the last row shown: with 50 rows, top 20 and room for 22, it is 42, and the status
  // reads "righe 21-42 di 50".
  int last = std::min<int>(static_cast<int>(body.size()), top + rowsForBody);
  for (int i = top; i < last; ++i) screen += cut(body[static_cast<std::size_t>(i)], size.columns) + "\r\n";
  screen += "\x1b[" + std::to_string(size.rows) + ";1H\x1b[7m";
  std::string status = "righe " + std::to_string(body.empty() ? 0 : top + 1) + "-" + std::to_string(last) +
                       " di " + std::to_string(body.size()) +
                       (last < static_cast<int>(body.size()) ? " - Spazio: avanti" : " - fine") +
                       ", b: indietro, frecce: una riga, q: esci";
  // One column is left free, because a character in the last cell of the last row can make a
  // terminal scroll.
  screen += cut(status, size.columns - 1) + "\x1b[0m";
  writeAll(screen);
}

}  // namespace

bool needsPaging(std::size_t lineCount) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return false;
  return lineCount >= static_cast<std::size_t>(terminalSize().rows);  // the shell's prompt needs a row too
}

int pageOnTerminal(const std::vector<std::string>& heading, const std::vector<std::string>& body) {
  RawTerminal terminal;
  stopped = 0;
  int top = 0;
  bool redraw = true;
  while (!stopped) {
    // Taken before the size is read: a resize while drawing draws again.
    bool drawNow = redraw || resized;
    redraw = false;
    resized = 0;
    Size size = terminalSize();
    // One row goes to the status line. On 24 rows with 3 of heading, 20 are left; a body of 50
    // rows then has 30 as its last top row.
    int rowsForBody = size.rows - static_cast<int>(heading.size()) - 1;
    int lastTop = std::max(0, static_cast<int>(body.size()) - std::max(1, rowsForBody));
    // The moves below change top without checking it; it is brought back into range here, which
    // also covers a window that has grown.
    top = std::clamp(top, 0, lastTop);
    if (drawNow) draw(heading, body, top, rowsForBody, size);
    if (stopped) break;
    pollfd waits[2] = {{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0},
                       {.fd = wakeUp[0], .events = POLLIN, .revents = 0}};
    if (::poll(waits, 2, -1) < 0) continue;  // a signal: resized or stopped
    // The pipe is looked at before the keyboard, and the round starts again to test the flags; a
    // key that came meanwhile stays unread until the next wait.
    if (waits[1].revents & POLLIN) {
      char drained[16];
      while (::read(wakeUp[0], drained, sizeof drained) > 0) {
      }
      continue;
    }
    const pollfd& input = waits[0];
    // A terminal that has gone away ends the paging as if the reader had quit; otherwise poll
    // would return at once for ever.
    if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) return 0;
    char keys[32];
    ssize_t count = ::read(STDIN_FILENO, keys, sizeof keys);
    if (count <= 0) {
      if (count < 0 && errno == EINTR) continue;
      return 0;
    }
    int page = std::max(1, rowsForBody);
    // One read counts as one key: whatever else it brought is dropped.
    switch (moveOf(std::string_view(keys, static_cast<std::size_t>(count)))) {
      case Move::quit: return 0;
      case Move::pageDown: top += page; break;
      case Move::pageUp: top -= page; break;
      case Move::lineDown: top += 1; break;
      case Move::lineUp: top -= 1; break;
      case Move::top: top = 0; break;
      case Move::bottom: top = lastTop; break;
      // Goes back to waiting without setting redraw, so an unknown key does not make the screen
      // flicker.
      case Move::none: continue;
    }
    redraw = true;
  }
  // The signal's number, which runQuarvento turns into the exit status: 15 for SIGTERM gives 143.
  return stopped;
}

}  // namespace quarvento
