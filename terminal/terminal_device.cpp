#include "terminal/terminal_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "console/cp437.h"

namespace quarvento {
namespace {

using namespace std::chrono_literals;

// How long the rest of a key may take after its first bytes (Esc alone, a cut sequence).
constexpr auto kKeyCompletion = 50ms;
// How long the last bytes may take to leave at the end: a terminal that does not take them
// (stopped by flow control, a stalled connection) must not keep the program from ending.
constexpr int kLeavingWriteMs = 500;
// A program that does not reach a wait this long after an ending signal is ended from
// the signal handler itself.
constexpr unsigned kRestoreDeadlineSeconds = 2;

// Every signal whose default would end the program: each gives the terminal back first.
constexpr std::array<int, 12> kEndingSignals{SIGTERM, SIGHUP,    SIGINT,  SIGQUIT,
                                             SIGUSR1, SIGUSR2,   SIGPIPE, SIGVTALRM,
                                             SIGPROF, SIGXCPU,   SIGPWR,  SIGIO};
// Faults of the program itself: the terminal is given back, then the signal goes on to
// whoever handled it before (the default core dump, or a sanitizer's report).
constexpr std::array<int, 7> kFaultSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr std::array<int, 3> kNoticedSignals{SIGWINCH, SIGTSTP, SIGCONT};

// Console colours 0-7 in the terminal's (ANSI) order: console 1 is blue, ANSI 1 is red.
constexpr std::array<int, 8> kAnsiColour{0, 4, 2, 6, 1, 5, 3, 7};

int millisecondsUntil(std::chrono::steady_clock::time_point then, std::chrono::steady_clock::time_point now) {
  auto remaining = std::chrono::ceil<std::chrono::milliseconds>(then - now).count();
  return static_cast<int>(std::clamp<long long>(remaining, 0, 24 * 3600 * 1000LL));
}

int ansiColour(int consoleColour) { return kAnsiColour[consoleColour % 8] + (consoleColour >= 8 ? 8 : 0); }

// Signal handlers can reach nothing but process-wide state; this is the one place it is
// kept, written before the handlers are installed and read by them.
struct SignalState {
  int pipeWrite = -1;
  volatile sig_atomic_t endingSignal = 0;
  termios savedModes{};
  std::array<char, 256> resetBytes{};  // plain attributes, cursor shown, main screen
  std::size_t resetLength = 0;
  // The same with the shown cursor saved before the main screen, for once a place was
  // saved: a terminal with one saved place for both screens brings that one back.
  std::array<char, 256> resetSavingBytes{};
  std::size_t resetSavingLength = 0;
  volatile sig_atomic_t placeSaved = 0;
  bool deviceExists = false;
  struct sigaction previous[NSIG] = {};
};
SignalState signalState;

void writeSignalByte(int number) {
  auto byte = static_cast<unsigned char>(number);
  [[maybe_unused]] ssize_t written = write(signalState.pipeWrite, &byte, 1);
}

extern "C" void onEndingSignal(int number) {
  int savedErrno = errno;
  if (signalState.endingSignal == 0) {
    signalState.endingSignal = number;
    alarm(kRestoreDeadlineSeconds);
  }
  writeSignalByte(number);
  errno = savedErrno;
}

extern "C" void onNoticedSignal(int number) {
  int savedErrno = errno;
  writeSignalByte(number);
  errno = savedErrno;
}

// Only async-signal-safe calls: the terminal is given back with bytes prepared beforehand,
// the modes first and the bytes without waiting, in case the terminal takes nothing more.
void restoreFromHandler() {
  tcsetattr(STDIN_FILENO, TCSANOW, &signalState.savedModes);
  int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  bool saved = signalState.placeSaved != 0;
  [[maybe_unused]] ssize_t written =
      write(STDOUT_FILENO, saved ? signalState.resetSavingBytes.data() : signalState.resetBytes.data(),
            saved ? signalState.resetSavingLength : signalState.resetLength);
  if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags);
}

extern "C" void onRestoreDeadline(int) {
  restoreFromHandler();
  _exit(128 + signalState.endingSignal);
}

// Delivered again once this handler returns, to the handler of before.
extern "C" void onFaultSignal(int number) {
  restoreFromHandler();
  sigaction(number, &signalState.previous[number], nullptr);
  raise(number);
}

void installHandler(int number, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, previous);
}

void installHandlers() {
  // An ending signal ignored at the start (nohup, a background job of a script) stays ignored.
  for (int number : kEndingSignals) {
    sigaction(number, nullptr, &signalState.previous[number]);
    if (signalState.previous[number].sa_handler != SIG_IGN)
      installHandler(number, onEndingSignal, nullptr);
  }
  for (int number : kNoticedSignals) installHandler(number, onNoticedSignal, &signalState.previous[number]);
  for (int number : kFaultSignals) installHandler(number, onFaultSignal, &signalState.previous[number]);
  installHandler(SIGALRM, onRestoreDeadline, &signalState.previous[SIGALRM]);
  // Started by something that wants no stopping (no job control): so be it.
  if (signalState.previous[SIGTSTP].sa_handler == SIG_IGN)
    sigaction(SIGTSTP, &signalState.previous[SIGTSTP], nullptr);
}

void removeHandlers() {
  alarm(0);
  for (int number : kEndingSignals) sigaction(number, &signalState.previous[number], nullptr);
  for (int number : kNoticedSignals) sigaction(number, &signalState.previous[number], nullptr);
  for (int number : kFaultSignals) sigaction(number, &signalState.previous[number], nullptr);
  sigaction(SIGALRM, &signalState.previous[SIGALRM], nullptr);
}

// Writes what the terminal takes within a time limit, without blocking on it, and leaves
// the terminal's blocking mode as it was (the shell shares it).
void writeWithin(int fd, std::string_view bytes, int milliseconds) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno != EINTR && errno != EAGAIN) break;
    int left = millisecondsUntil(deadline, std::chrono::steady_clock::now());
    if (left <= 0) break;
    pollfd writable{.fd = fd, .events = POLLOUT, .revents = 0};
    poll(&writable, 1, left);
  }
  fcntl(fd, F_SETFL, flags);
}

void prepare(std::array<char, 256>& prepared, std::size_t& length, const std::string& bytes) {
  length = std::min(bytes.size(), prepared.size());
  std::memcpy(prepared.data(), bytes.data(), length);
}

void prepareResetBytes(const TerminalCapabilities& caps) {
  std::string shown = caps.resetAttributes + caps.showCursor;
  prepare(signalState.resetBytes, signalState.resetLength, shown + caps.leaveScreen);
  prepare(signalState.resetSavingBytes, signalState.resetSavingLength,
          shown + caps.savePlaceAndLook + caps.leaveScreen);
}

void writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {  // a terminal shared in non-blocking mode
      pollfd writable{.fd = STDOUT_FILENO, .events = POLLOUT, .revents = 0};
      poll(&writable, 1, 100);
      continue;
    }
    if (written <= 0) return;  // a terminal gone: nothing more to show
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Keys typed one by one, no echo, no signals from Ctrl+C or Ctrl+Z (the program ends only
// when the pupil says so), CR left as CR.
termios keyByKeyModes(const termios& saved) {
  termios modes = saved;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

std::u32string numberText(int n) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  return std::u32string(buffer, result.ptr);
}

// Words in lines no wider than `columns`; a word too long for a line is cut.
std::vector<std::u32string> wrapWords(const std::u32string& text, int columns) {
  std::vector<std::u32string> lines;
  std::u32string line;
  auto width = static_cast<std::size_t>(std::max(columns, 1));
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.find(U' ', start), text.size());
    std::u32string word = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(std::exchange(line, {}));
    while (word.size() > width) {
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (!line.empty()) line += U' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

double secondsOf(std::chrono::steady_clock::time_point time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// A poll timeout: -1 (none) for an endless deadline.
int millisecondsUntil(double deadline, double now) {
  if (std::isinf(deadline) && deadline > 0) return -1;
  double remaining = std::ceil((deadline - now) * 1000);
  if (!(remaining > 0)) return 0;
  return static_cast<int>(std::min(remaining, 24 * 3600 * 1000.0));
}

}  // namespace

TerminalDevice::TerminalDevice(TerminalStyle style)
    : style_(style), charset_(localeCharset()), decoder_(charset_) {
  if (signalState.deviceExists) throw std::logic_error("one terminal device at a time");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw TerminalUnavailable("Quarvento va avviato in una finestra di terminale.");
  std::optional<TerminalCapabilities> caps = loadTerminalCapabilities(STDOUT_FILENO);
  if (!caps) {
    const char* type = std::getenv("TERM");
    throw TerminalUnavailable(std::string("Il tipo di terminale \"") + (type ? type : "") +
                              "\" non è conosciuto o non sa posizionare il cursore (variabile TERM).");
  }
  caps_ = std::move(*caps);
  if (caps_.colours >= 16 && !caps_.foreground[15].empty() && !caps_.background[15].empty())
    depth_ = ColourDepth::sixteen;
  else if (caps_.colours >= 8 && !caps_.foreground[7].empty() && !caps_.background[7].empty())
    depth_ = ColourDepth::eight;
  if (tcgetattr(STDIN_FILENO, &signalState.savedModes) != 0 ||
      pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) != 0)
    throw TerminalUnavailable("Il terminale non si lascia usare.");
  signalState.pipeWrite = signalPipe_[1];
  signalState.endingSignal = 0;
  prepareResetBytes(caps_);
  signalState.deviceExists = true;
  installHandlers();
  active_ = true;
  try {
    enterTerminal();
  } catch (...) {  // the screen was never taken: only the modes and the signals go back
    tcsetattr(STDIN_FILENO, TCSANOW, &signalState.savedModes);
    release();
    throw;
  }
  measureTerminal();
}

TerminalDevice::~TerminalDevice() { restore(); }

void TerminalDevice::restore() {
  if (!active_) return;
  if (!leaveTerminal())
    writeWithin(STDERR_FILENO,
                "Quarvento non ha potuto rimettere il terminale come era: se i tasti non si "
                "vedono, scrivi reset e premi Invio.\n",
                kLeavingWriteMs);
  release();
}

void TerminalDevice::release() {
  active_ = false;
  removeHandlers();
  close(signalPipe_[0]);
  close(signalPipe_[1]);
  signalState.pipeWrite = -1;
  signalState.deviceExists = false;
}

// A terminal that keeps echoing would show every key typed over the screen, so the program
// does not run on it. tcsetattr succeeds when any of the modes took, so they are read back.
void TerminalDevice::enterTerminal() {
  termios modes = keyByKeyModes(signalState.savedModes);
  termios taken{};
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &modes) != 0 || tcgetattr(STDIN_FILENO, &taken) != 0 ||
      (taken.c_lflag & (ICANON | ECHO)) != 0)
    throw TerminalUnavailable(
        "Il terminale non permette di leggere i tasti senza mostrarli (modo del terminale non "
        "impostato): Quarvento non può partire.");
  output_ += caps_.enterScreen;
  send();
  layoutValid_ = false;
  positionKnown_ = false;
  styleKnown_ = false;
  savedKnown_ = savedUsed_ = false;  // taking the alternate screen may have saved the cursor
  signalState.placeSaved = 0;
  cursorShown_ = -1;
}

// The modes go back at once, whatever the terminal still has to show, and the last bytes
// are written without waiting on a terminal that takes nothing more.
bool TerminalDevice::leaveTerminal() {
  bool modesBack = tcsetattr(STDIN_FILENO, TCSANOW, &signalState.savedModes) == 0;
  // A terminal with one place saved for both screens puts the cursor back where this program
  // saved it last: at the bottom, the shell goes on below what it showed.
  // Some save the cursor's visibility with it: the cursor shows before it is saved.
  output_ += caps_.resetAttributes + caps_.showCursor;
  if (savedUsed_) output_ += caps_.moveTo(terminalRows_ - 1, 0) + caps_.savePlaceAndLook;
  output_ += caps_.leaveScreen;
  writeWithin(STDOUT_FILENO, output_, kLeavingWriteMs);
  output_.clear();
  return modesBack;
}

// Ctrl+Z from a shell's job control (kill -TSTP): the terminal goes back while stopped.
void TerminalDevice::suspend() {
  leaveTerminal();
  struct sigaction stopping {};
  stopping.sa_handler = SIG_DFL;
  sigemptyset(&stopping.sa_mask);
  sigaction(SIGTSTP, &stopping, nullptr);
  raise(SIGTSTP);  // stops here until continued
  installHandler(SIGTSTP, onNoticedSignal, nullptr);
  enterTerminal();
  measureTerminal();
  render();
}

void TerminalDevice::measureTerminal() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    terminalRows_ = size.ws_row;
    terminalColumns_ = size.ws_col;
  } else {
    terminalRows_ = kRows;
    terminalColumns_ = kMaxColumns;
  }
  layoutValid_ = false;
}

// --- Drawing ---------------------------------------------------------------------------

TerminalDevice::Look TerminalDevice::lookOf(const Cell& cell, bool hidden) const {
  int foreground = cell.steadyForeground();
  int background = cell.background % 16;
  Look look{.glyph = hidden && cell.blinks() ? U' ' : cp437::toUnicode(cell.code), .style = {}};
  Style& style = look.style;
  switch (depth_) {
    case ColourDepth::sixteen:
      style.foreground = ansiColour(foreground);
      style.background = ansiColour(background);
      break;
    case ColourDepth::eight:  // a bright foreground is bold, a bright background plain
      style.foreground = ansiColour(foreground % 8);
      style.background = ansiColour(background % 8);
      style.bold = foreground >= 8;
      break;
    case ColourDepth::none:  // light on dark stays, anything on a colour is reversed
      style.bold = foreground >= 8;
      style.reverse = background != 0;
      break;
  }
  style.blink = style_ == TerminalStyle::speech && cell.blinks();
  return look;
}

void TerminalDevice::moveTo(int row, int column) {
  if (positionKnown_ && row == atRow_ && column == atColumn_) return;
  output_ += positionKnown_ ? caps_.moveTo(row, column, atRow_, atColumn_) : caps_.moveTo(row, column);
  positionKnown_ = true;
  atRow_ = row;
  atColumn_ = column;
}

void TerminalDevice::useStyle(const Style& style) {
  output_ += styleChange(current_, styleKnown_, style);
  current_ = style;
  styleKnown_ = true;
}

// The attributes' sequences, those of the form ESC [ n m sent as one: ESC [ 30;107 m.
std::string TerminalDevice::joinedAttributes(const std::vector<std::string>& parts) {
  auto isSgr = [](const std::string& part) {
    return part.size() > 3 && part.starts_with("\x1b[") && part.back() == 'm' &&
           part.find_first_not_of("0123456789;", 2) == part.size() - 1;
  };
  if (parts.size() < 2 || !std::all_of(parts.begin(), parts.end(), isSgr)) {
    std::string all;
    for (const std::string& part : parts) all += part;
    return all;
  }
  std::string joined = "\x1b[";
  for (const std::string& part : parts) joined += part.substr(2, part.size() - 3) + ";";
  joined.back() = 'm';
  return joined;
}

std::string TerminalDevice::styleChange(Style from, bool fromKnown, const Style& to) const {
  if (fromKnown && to == from) return {};
  bool dropsAnAttribute = (from.bold && !to.bold) || (from.blink && !to.blink) || (from.reverse && !to.reverse);
  std::string reset;
  if (!fromKnown || dropsAnAttribute) {
    reset = caps_.resetAttributes;
    from = Style{};
  }
  std::vector<std::string> parts;
  if (to.bold && !from.bold) parts.push_back(caps_.bold);
  if (to.blink && !from.blink) parts.push_back(caps_.blink);
  if (to.reverse && !from.reverse) parts.push_back(caps_.reverse);
  if (to.foreground >= 0 && to.foreground != from.foreground) parts.push_back(caps_.foreground[to.foreground]);
  if (to.background >= 0 && to.background != from.background) parts.push_back(caps_.background[to.background]);
  return reset + joinedAttributes(parts);
}

void TerminalDevice::put(int row, int column, const Look& look) {
  // Where the last cell would scroll the terminal, it stays as the clear left it.
  if (caps_.lastCellScrolls && row == terminalRows_ - 1 && column == terminalColumns_ - 1) return;
  moveTo(row, column);
  useStyle(look.style);
  appendInCharset(output_, look.glyph, charset_);
  if (++atColumn_ >= terminalColumns_) positionKnown_ = false;  // wrap pending: where is it?
}

// Linux hands a terminal write on to the other end in pieces of this size, and a screen
// reader there may read one before the next has come, taking it for the whole screen.
constexpr std::size_t kTerminalWritePiece = 2048;

// In the speech style a frame larger than a piece is written in pieces that end where a
// row's words end, so that each piece read alone still reads right.
void TerminalDevice::send() {
  std::string_view bytes = output_;
  std::size_t start = 0, lastFit = 0;
  for (std::size_t end : rowEnds_) {
    if (end - start > kTerminalWritePiece && lastFit > start) {
      writeAll(bytes.substr(start, lastFit - start));
      start = lastFit;
    }
    lastFit = end;
  }
  if (bytes.size() - start > kTerminalWritePiece && lastFit > start) {
    writeAll(bytes.substr(start, lastFit - start));
    start = lastFit;
  }
  writeAll(bytes.substr(start));
  output_.clear();
  rowEnds_.clear();
}

void TerminalDevice::show(const Screen& screen) {
  if (haveScreen_ && screen == screen_ && layoutValid_) return;
  screen_ = screen;
  haveScreen_ = true;
  render();
}

// A fresh terminal: cleared, the console placed in the middle, the margin in the border colour
// (by the clear itself where it leaves the current background).
void TerminalDevice::startLayout() {
  output_ += caps_.resetAttributes;
  savedKnown_ = false;
  styleKnown_ = true;
  current_ = Style{};
  Look margin = lookOf(Cell{.code = ' ', .foreground = 7, .background = static_cast<std::uint8_t>(screen_.border)}, false);
  if (caps_.backColourErase) useStyle(margin.style);
  output_ += caps_.clearScreen;
  positionKnown_ = true;
  atRow_ = atColumn_ = 0;
  originRow_ = (terminalRows_ - kRows) / 2;
  originColumn_ = (terminalColumns_ - screen_.width) / 2;
  for (int row = 0; row < terminalRows_ && !caps_.backColourErase; ++row)
    for (int column = 0; column < terminalColumns_; ++column) {
      bool inside = row >= originRow_ && row < originRow_ + kRows && column >= originColumn_ &&
                    column < originColumn_ + screen_.width;
      if (!inside) put(row, column, margin);
    }
  for (auto& row : drawn_) std::fill(std::begin(row), std::end(row), Look{});
  drawnWidth_ = screen_.width;
  drawnBorder_ = screen_.border;
  setTooSmall(false);
  layoutValid_ = true;
}

void TerminalDevice::render() {
  if (!active_ || !haveScreen_) return;
  if (terminalRows_ < kRows || terminalColumns_ < screen_.width) {
    drawTooSmallMessage();
    return;
  }
  if (!layoutValid_ || screen_.width != drawnWidth_ || screen_.border != drawnBorder_)
    startLayout();
  if (style_ == TerminalStyle::speech) blankCellsFirst();
  writeRuns(changedRuns());
  // Screen readers follow the cursor: in the speech style it always shows where the console's is.
  placeCursor(style_ == TerminalStyle::speech || screen_.cursorVisible,
              originRow_ + std::clamp(screen_.cursorRow, 1, kRows) - 1,
              originColumn_ + std::clamp(screen_.cursorColumn, 1, screen_.width) - 1);
  send();
}

TerminalDevice::Look TerminalDevice::shownLook(int row, int column) const {
  return lookOf(screen_.cells[row][column], style_ == TerminalStyle::standard && screen_.blinkHidden);
}

std::vector<TerminalDevice::Run> TerminalDevice::changedRuns() {
  std::vector<Run> runs;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < screen_.width; ++column) {
      Look look = shownLook(row, column);
      if (look == drawn_[row][column]) continue;
      // Where the last cell would scroll the terminal, it stays as the clear left it.
      if (caps_.lastCellScrolls && originRow_ + row == terminalRows_ - 1 &&
          originColumn_ + column == terminalColumns_ - 1) {
        drawn_[row][column] = look;
        continue;
      }
      bool extends = !runs.empty() && runs.back().row == row && runs.back().end == column &&
                     wantedStyle(runs.back()) == look.style;
      if (extends)
        ++runs.back().end;
      else
        runs.push_back({row, column, column + 1});
    }
  return runs;
}

TerminalDevice::Style TerminalDevice::wantedStyle(const Run& run) const { return shownLook(run.row, run.first).style; }

// A screen reader reads each piece of a frame as it comes: where the blanking of the old
// words came apart from the new words, it would find only blanks and say so. So every cell
// that turns blank is blanked before any word is written, each run in one erase where the
// terminal has one.
void TerminalDevice::blankCellsFirst() {
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < screen_.width;) {
      Look look = shownLook(row, column);
      if (look.glyph != U' ' || look.style.reverse || look == drawn_[row][column]) {
        ++column;
        continue;
      }
      int end = column + 1, lastChanged = column;
      for (; end < screen_.width && shownLook(row, end) == look; ++end)
        if (!(drawn_[row][end] == look)) lastChanged = end;
      blankRun(row, column, lastChanged + 1, look);
      column = end;
    }
}

void TerminalDevice::blankRun(int row, int from, int to, const Look& blank) {
  std::string erase = caps_.erase(to - from);
  if (erase.empty() || erase.size() >= static_cast<std::size_t>(to - from)) {
    for (int column = from; column < to; ++column) put(originRow_ + row, originColumn_ + column, blank);
  } else {
    moveTo(originRow_ + row, originColumn_ + from);
    useStyle(blank.style);
    output_ += erase;
  }
  for (int column = from; column < to; ++column) drawn_[row][column] = blank;
}

// A key's change is a few runs in two places of the screen (the copy and the picture): they
// go in the order that costs the fewest bytes of moves and colours, one after the other
// nearest first. A whole screen goes row by row, and so does everything in the speech
// style, where a reader follows the shown cursor as the screen is written, top down.
void TerminalDevice::writeRuns(const std::vector<Run>& runs) {
  if (runs.size() > kMostRunsOrdered || style_ == TerminalStyle::speech) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (i > 0 && runs[i].row != runs[i - 1].row) rowEnds_.push_back(output_.size());
      writeRun(runs[i], i + 1 == runs.size());
    }
    return;
  }
  std::vector<bool> written(runs.size(), false);
  for (std::size_t left = runs.size(); left > 0; --left) {
    std::size_t next = runs.size();
    std::size_t cheapest = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (written[i]) continue;
      Style style = wantedStyle(runs[i]);
      std::size_t cost = leadTo(originRow_ + runs[i].row, originColumn_ + runs[i].first, &style).bytes.size();
      if (next == runs.size() || cost < cheapest) {
        next = i;
        cheapest = cost;
      }
    }
    written[next] = true;
    writeRun(runs[next], left == 1);
  }
}

void TerminalDevice::writeRun(const Run& run, bool lastOfFrame) {
  Style style = wantedStyle(run);
  takeLead(leadTo(originRow_ + run.row, originColumn_ + run.first, &style), originRow_ + run.row,
           originColumn_ + run.first);
  for (int column = run.first; column < run.end;) {
    Look look = shownLook(run.row, column);
    int same = 1;
    while (column + same < run.end && shownLook(run.row, column + same) == look) ++same;
    std::string one;
    appendInCharset(one, look.glyph, charset_);
    std::string repeated = same > 1 ? caps_.repeatGlyph(same) : std::string();
    if (!repeated.empty() && one.size() + repeated.size() < one.size() * static_cast<std::size_t>(same)) {
      output_ += one + repeated;
    } else {
      for (int i = 0; i < same; ++i) output_ += one;
    }
    for (int i = 0; i < same; ++i) drawn_[run.row][column + i] = look;
    column += same;
    atColumn_ += same;
  }
  if (atColumn_ >= terminalColumns_) positionKnown_ = false;  // wrap pending: where is it?
  // Where the console's cursor stands the next change is likely to start (the next key's
  // echo): the place is saved, to come back to it in two bytes with its colours.
  bool atConsoleCursor = run.row == screen_.cursorRow - 1 && run.end == screen_.cursorColumn - 1;
  if (atConsoleCursor && !lastOfFrame) savePlace();
}

// The bytes that bring the cursor to a terminal place and, unless `style` is null, into
// that style: a move, the unchanged cells between sent again, or the saved place restored
// (and a move from there).
TerminalDevice::Lead TerminalDevice::leadTo(int row, int column, const Style* style) const {
  Lead plain;
  if (!positionKnown_) {
    plain.bytes = caps_.moveTo(row, column);
  } else if (row != atRow_ || column != atColumn_) {
    plain.bytes = caps_.moveTo(row, column, atRow_, atColumn_);
    std::string gap = unchangedCellsUpTo(row, column);
    if (!gap.empty() && gap.size() < plain.bytes.size()) plain.bytes = gap;
  }
  plain.style = current_;
  plain.styleKnown = styleKnown_;
  if (style != nullptr) {
    plain.bytes += styleChange(current_, styleKnown_, *style);
    plain.style = *style;
    plain.styleKnown = true;
  }
  // Some terminals bring back whether the cursor showed, too. Restored once, the place is
  // kept for the row the next change starts on.
  if (!savedKnown_ || savedCursorShown_ != cursorShown_ || row != savedRow_) return plain;
  Lead restored{.bytes = caps_.restorePlaceAndLook, .style = saved_, .styleKnown = true, .restores = true};
  if (row != savedRow_ || column != savedColumn_) restored.bytes += caps_.moveTo(row, column, savedRow_, savedColumn_);
  if (style != nullptr) {
    restored.bytes += styleChange(saved_, true, *style);
    restored.style = *style;
  }
  return restored.bytes.size() < plain.bytes.size() ? restored : plain;
}

void TerminalDevice::takeLead(const Lead& lead, int row, int column) {
  output_ += lead.bytes;
  positionKnown_ = true;
  atRow_ = row;
  atColumn_ = column;
  current_ = lead.style;
  styleKnown_ = lead.styleKnown;
  // Some terminals keep saved places on a stack that a restore takes off: each is used once.
  if (lead.restores) savedKnown_ = false;
}

// The cells from the cursor to `column` of its row as they are shown, when they are all
// known and in the current style; empty otherwise.
std::string TerminalDevice::unchangedCellsUpTo(int row, int column) const {
  int consoleRow = row - originRow_;
  if (row != atRow_ || column <= atColumn_ || !styleKnown_ || consoleRow < 0 || consoleRow >= kRows ||
      atColumn_ < originColumn_ || column > originColumn_ + screen_.width)
    return {};
  std::string gap;
  for (int at = atColumn_; at < column; ++at) {
    const Look& look = drawn_[consoleRow][at - originColumn_];
    if (look.glyph == 0 || !(look.style == current_)) return {};
    appendInCharset(gap, look.glyph, charset_);
  }
  return gap;
}

// Only in the standard style: the emulators of screen readers keep their own ways with a
// saved cursor, and a reader follows every move of the cursor shown.
void TerminalDevice::savePlace() {
  if (style_ != TerminalStyle::standard || caps_.savePlaceAndLook.empty() || !positionKnown_ || !styleKnown_)
    return;
  output_ += caps_.savePlaceAndLook;
  savedKnown_ = savedUsed_ = true;
  signalState.placeSaved = 1;
  savedRow_ = atRow_;
  savedColumn_ = atColumn_;
  saved_ = current_;
  savedCursorShown_ = cursorShown_;
}

// A hidden cursor is left where the last cell put it: moving it would only cost bytes.
void TerminalDevice::placeCursor(bool visible, int row, int column) {
  int shown = visible ? 1 : 0;
  if (shown != cursorShown_) output_ += visible ? caps_.showCursor : caps_.hideCursor;
  cursorShown_ = shown;
  if (visible) takeLead(leadTo(row, column, nullptr), row, column);
}

void TerminalDevice::drawTooSmallMessage() {
  std::u32string text = U"La finestra è troppo piccola per Quarvento: servono almeno " +
                        numberText(screen_.width) + U" colonne e " + numberText(kRows) +
                        U" righe, ora ne ha " + numberText(terminalColumns_) + U" e " +
                        numberText(terminalRows_) +
                        U". Allarga la finestra e il programma riprende da dove era.";
  std::vector<std::u32string> lines = wrapWords(text, terminalColumns_ - 2);
  output_ += caps_.resetAttributes + caps_.clearScreen;
  styleKnown_ = true;
  current_ = Style{};
  positionKnown_ = true;
  atRow_ = atColumn_ = 0;
  savedKnown_ = false;
  Look letter = lookOf(Cell{.code = ' ', .foreground = 15, .background = 0}, false);
  int firstRow = std::max(0, (terminalRows_ - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size() && firstRow + static_cast<int>(i) < terminalRows_; ++i) {
    int column = std::max(0, (terminalColumns_ - static_cast<int>(lines[i].size())) / 2);
    for (char32_t c : lines[i]) {
      letter.glyph = c;
      put(firstRow + static_cast<int>(i), column++, letter);
    }
  }
  placeCursor(style_ == TerminalStyle::speech, firstRow, 0);
  send();
  setTooSmall(true);
  layoutValid_ = false;
}

// --- Waiting, keys and signals -----------------------------------------------------------

void TerminalDevice::readSignals() {
  unsigned char bytes[64];
  bool resized = false, stopped = false, continued = false;
  for (;;) {
    ssize_t count = read(signalPipe_[0], bytes, sizeof bytes);
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) {
      resized = resized || bytes[i] == SIGWINCH;
      stopped = stopped || bytes[i] == SIGTSTP;
      continued = continued || bytes[i] == SIGCONT;
    }
  }
  if (signalState.endingSignal != 0) {
    endingSignal_ = signalState.endingSignal;
    return;
  }
  if (stopped) {
    suspend();
  } else if (continued) {  // stopped from outside: the shell may have changed the terminal
    enterTerminal();
    measureTerminal();
    render();
  } else if (resized) {
    measureTerminal();
    render();
    resized_ = true;
  }
}

void TerminalDevice::takeKeys(const std::vector<Key>& keys, double seconds) {
  // Keys typed while the pupil cannot see the screen are dropped.
  if (tooSmall_) return;
  for (Key key : keys) keys_.push_back(TimedKey{.key = key, .seconds = seconds});
}

void TerminalDevice::readInput() {
  char bytes[256];
  ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
  if (count > 0) {
    Clock::time_point now = Clock::now();
    takeKeys(decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(count))), seenSecondsOf(now));
    if (decoder_.pending()) pendingSince_ = now;
    return;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  endingSignal_ = SIGHUP;  // the terminal has gone
}

void TerminalDevice::pollOnce(int timeoutMs) {
  pollfd watched[2] = {{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0},
                       {.fd = signalPipe_[0], .events = POLLIN, .revents = 0}};
  int ready = poll(watched, 2, timeoutMs);
  if (ready < 0 && errno != EINTR) endingSignal_ = SIGHUP;
  if (ready < 0 || watched[1].revents != 0) readSignals();
  if (ready > 0 && watched[0].revents != 0) readInput();
  // A key cut short (Esc alone) is timed from its first bytes.
  if (decoder_.pending() && Clock::now() - pendingSince_ >= kKeyCompletion)
    takeKeys(decoder_.expire(), seenSecondsOf(pendingSince_));
}

// Sleeps in the kernel until a key, a signal, a resize or the deadline. While the window is
// too small the program stands still: only a resize, a signal or the rest of a key wake it.
DeviceEvent TerminalDevice::waitForEvent(double deadline) {
  pollOnce(0);
  for (;;) {
    if (endingSignal_ != 0) return DeviceEvent::inputEnded(endingSignal_);
    if (std::exchange(resized_, false)) return DeviceEvent::resize();
    if (!tooSmall_ && !keys_.empty()) {
      TimedKey next = keys_.front();
      keys_.pop_front();
      return DeviceEvent::keyTyped(next.key, next.seconds);
    }
    Clock::time_point now = Clock::now();
    if (!tooSmall_ && seenSecondsOf(now) >= deadline) return DeviceEvent::timedOut();
    int timeoutMs = tooSmall_ ? -1 : millisecondsUntil(deadline, seenSecondsOf(now));
    if (decoder_.pending()) {
      int completionMs = millisecondsUntil(pendingSince_ + kKeyCompletion, now);
      timeoutMs = timeoutMs < 0 ? completionMs : std::min(timeoutMs, completionMs);
    }
    pollOnce(timeoutMs);
  }
}

double TerminalDevice::steadySeconds() { return seenSecondsOf(Clock::now()); }

// The steady clock stands still while the window is too small for the screen: the program
// waits then, and a phrase's time leaves that time out.
double TerminalDevice::seenSecondsOf(Clock::time_point time) const {
  Clock::duration unseen = unseenBefore_;
  if (tooSmall_ && time > unseenSince_) unseen += time - unseenSince_;
  return secondsOf(time - unseen);
}

void TerminalDevice::setTooSmall(bool tooSmall) {
  if (tooSmall == tooSmall_) return;
  Clock::time_point now = Clock::now();
  if (tooSmall) unseenSince_ = now;
  else unseenBefore_ += now - unseenSince_;
  tooSmall_ = tooSmall;
}

}  // namespace quarvento
