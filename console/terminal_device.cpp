#include "console/terminal_device.h"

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

#include "console/cp437.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

namespace quarvento {
namespace {

using namespace std::chrono_literals;

// How long nextKey waits for a key before answering "".
constexpr auto kKeyWait = 20ms;
// How long the rest of a key may take after its first bytes (Esc alone, a cut sequence).
constexpr auto kKeyCompletion = 50ms;
// Blinking cells show and hide in turn, each phase this long: about two blinks a second.
constexpr int kBlinkPhaseMs = 250;
// A program that does not reach a wait this long after an ending signal is ended from
// the signal handler itself.
constexpr unsigned kRestoreDeadlineSeconds = 2;

constexpr std::array<int, 4> kEndingSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Console colours 0-7 in the terminal's (ANSI) order: console 1 is blue, ANSI 1 is red.
constexpr std::array<short, 8> kAnsiColour{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short ansiColour(int consoleColour) {
  return static_cast<short>(kAnsiColour[consoleColour % 8] + (consoleColour >= 8 ? 8 : 0));
}

// Signal handlers can reach nothing but process-wide state; this is the one place it is
// kept, written before the handlers are installed and read by them.
struct SignalState {
  int pipeWrite = -1;
  volatile sig_atomic_t endingSignal = 0;
  termios savedModes{};
  std::array<char, 256> resetBytes{};  // leaves the alternate screen, shows the cursor
  std::size_t resetLength = 0;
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

extern "C" void onWindowChange(int number) {
  int savedErrno = errno;
  writeSignalByte(number);
  errno = savedErrno;
}

// Only async-signal-safe calls: the terminal is given back with bytes prepared beforehand.
extern "C" void onRestoreDeadline(int) {
  [[maybe_unused]] ssize_t written =
      write(STDOUT_FILENO, signalState.resetBytes.data(), signalState.resetLength);
  tcsetattr(STDIN_FILENO, TCSANOW, &signalState.savedModes);
  _exit(128 + signalState.endingSignal);
}

void installHandler(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, &signalState.previous[number]);
}

void installHandlers() {
  for (int number : kEndingSignals) installHandler(number, onEndingSignal);
  installHandler(SIGWINCH, onWindowChange);
  installHandler(SIGALRM, onRestoreDeadline);
}

void removeHandlers() {
  alarm(0);
  for (int number : kEndingSignals) sigaction(number, &signalState.previous[number], nullptr);
  sigaction(SIGWINCH, &signalState.previous[SIGWINCH], nullptr);
  sigaction(SIGALRM, &signalState.previous[SIGALRM], nullptr);
}

// A terminfo string without its padding marks ($<5>), added to the reset bytes.
void appendCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  for (const char* c = value; *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = std::strchr(c, '>');
      if (end != nullptr) {
        c = end;
        continue;
      }
    }
    if (signalState.resetLength < signalState.resetBytes.size())
      signalState.resetBytes[signalState.resetLength++] = *c;
  }
}

void prepareResetBytes() {
  signalState.resetLength = 0;
  appendCapability("sgr0");
  appendCapability("cnorm");
  appendCapability("rmcup");
}

std::wstring widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring numberText(int n) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
  return widen(std::string_view(buffer, result.ptr - buffer));
}

// Words in lines no wider than `columns`; a word too long for a line is cut.
std::vector<std::wstring> wrapWords(const std::wstring& text, int columns) {
  std::vector<std::wstring> lines;
  std::wstring line;
  std::size_t start = 0;
  auto width = static_cast<std::size_t>(std::max(columns, 1));
  while (start < text.size()) {
    std::size_t end = text.find(L' ', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring word = text.substr(start, end - start);
    start = end + 1;
    while (word.size() > width) {
      if (!line.empty()) lines.push_back(std::move(line)), line.clear();
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += L' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; }

}  // namespace

TerminalDevice::TerminalDevice(TerminalStyle style) : style_(style) {
  if (signalState.deviceExists) throw std::logic_error("one terminal device at a time");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw TerminalUnavailable("Quarvento va avviato in una finestra di terminale.");
  if (tcgetattr(STDIN_FILENO, &signalState.savedModes) != 0 ||
      pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) != 0)
    throw TerminalUnavailable("Il terminale non si lascia usare.");
  signalState.pipeWrite = signalPipe_[1];
  signalState.endingSignal = 0;
  // Before ncurses starts, so that it leaves these signals to us.
  installHandlers();

  const char* type = std::getenv("TERM");
  terminal_ = newterm(nullptr, stdout, stdin);
  if (terminal_ == nullptr) {
    removeHandlers();
    close(signalPipe_[0]);
    close(signalPipe_[1]);
    throw TerminalUnavailable(std::string("Il tipo di terminale \"") + (type ? type : "") +
                              "\" non è conosciuto (variabile TERM).");
  }
  raw();  // Ctrl+C and Ctrl+Z are keys like any other: the program ends only when the pupil says
  noecho();
  nonl();
  typeahead(-1);  // a waiting key must not cut a screen update short
  keypad(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, FALSE);
  setUpColours();
  prepareResetBytes();
  measureTerminal();
  blinkEpoch_ = Clock::now();
  active_ = true;
  signalState.deviceExists = true;
}

TerminalDevice::~TerminalDevice() { restore(); }

void TerminalDevice::restore() {
  if (!active_) return;
  active_ = false;
  wattrset(stdscr, A_NORMAL);
  curs_set(1);
  endwin();
  delscreen(terminal_);
  terminal_ = nullptr;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &signalState.savedModes);
  removeHandlers();
  close(signalPipe_[0]);
  close(signalPipe_[1]);
  signalState.pipeWrite = -1;
  signalState.deviceExists = false;
}

void TerminalDevice::setUpColours() {
  if (!has_colors() || start_color() != OK) return;
  if (COLORS >= 16 && COLOR_PAIRS >= 256)
    depth_ = ColourDepth::sixteen;
  else if (COLORS >= 8 && COLOR_PAIRS >= 64)
    depth_ = ColourDepth::eight;
  else
    return;
  int shades = depth_ == ColourDepth::sixteen ? 16 : 8;
  // Pair 0 cannot be defined like the others; it is black on black here.
  assume_default_colors(COLOR_BLACK, COLOR_BLACK);
  for (int foreground = 0; foreground < shades; ++foreground)
    for (int background = 0; background < shades; ++background)
      if (foreground != 0 || background != 0)
        init_pair(pairFor(foreground, background), ansiColour(foreground), ansiColour(background));
}

short TerminalDevice::pairFor(int foreground, int background) const {
  switch (depth_) {
    case ColourDepth::sixteen: return static_cast<short>(foreground * 16 + background);
    case ColourDepth::eight: return static_cast<short>(foreground % 8 * 8 + background % 8);
    case ColourDepth::none: return 0;
  }
  return 0;
}

TerminalDevice::Look TerminalDevice::lookOf(const Cell& cell, bool hidden) const {
  int foreground = cell.steadyForeground();
  int background = cell.background % 16;
  Look look{.glyph = hidden && cell.blinks() ? U' ' : cp437::toUnicode(cell.code),
            .pair = pairFor(foreground, background),
            .attributes = 0};
  // Where bright colours are missing, a bright foreground is bold and a bright background plain.
  if (depth_ != ColourDepth::sixteen && foreground >= 8) look.attributes |= A_BOLD;
  if (depth_ == ColourDepth::none && background != 0) look.attributes |= A_REVERSE;
  if (style_ == TerminalStyle::speech && cell.blinks()) look.attributes |= A_BLINK;
  return look;
}

TerminalDevice::Look TerminalDevice::blankLook(int background) const {
  return lookOf(Cell{.code = ' ', .foreground = 7, .background = static_cast<std::uint8_t>(background)},
                false);
}

void TerminalDevice::measureTerminal() {
  winsize size{};
  int rows = LINES, columns = COLS;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  if (rows != LINES || columns != COLS) resizeterm(rows, columns);
  terminalRows_ = rows;
  terminalColumns_ = columns;
  layoutValid_ = false;
}

bool TerminalDevice::blinkHidden(Clock::time_point now) const {
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - blinkEpoch_).count();
  return elapsed / kBlinkPhaseMs % 2 == 1;
}

int TerminalDevice::millisecondsToNextBlink(Clock::time_point now) const {
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - blinkEpoch_).count();
  return static_cast<int>(kBlinkPhaseMs - elapsed % kBlinkPhaseMs);
}

void TerminalDevice::show(const Screen& screen) {
  bool same = haveScreen_ && std::memcmp(&screen.cells, &screen_.cells, sizeof screen.cells) == 0 &&
              screen.width == screen_.width && screen.border == screen_.border &&
              screen.cursorRow == screen_.cursorRow && screen.cursorColumn == screen_.cursorColumn &&
              screen.cursorVisible == screen_.cursorVisible;
  if (same && layoutValid_) return;
  screen_ = screen;
  haveScreen_ = true;
  render();
}

void TerminalDevice::paintMargin(int border) {
  Look look = blankLook(border);
  cchar_t blank;
  setcchar(&blank, L" ", static_cast<attr_t>(look.attributes), look.pair, nullptr);
  int width = screen_.width;
  for (int row = 0; row < terminalRows_; ++row)
    for (int column = 0; column < terminalColumns_; ++column) {
      bool inside = row >= originRow_ && row < originRow_ + kRows && column >= originColumn_ &&
                    column < originColumn_ + width;
      if (!inside) mvwadd_wch(stdscr, row, column, &blank);
    }
}

void TerminalDevice::render() {
  if (!active_ || !haveScreen_) return;
  int width = screen_.width;
  if (terminalRows_ < kRows || terminalColumns_ < width) {
    if (!tooSmall_ || !layoutValid_) drawTooSmallMessage();
    return;
  }
  if (tooSmall_ || !layoutValid_ || width != drawnWidth_ || screen_.border != drawnBorder_) {
    tooSmall_ = false;
    originRow_ = (terminalRows_ - kRows) / 2;
    originColumn_ = (terminalColumns_ - width) / 2;
    werase(stdscr);
    paintMargin(screen_.border);
    for (auto& row : drawn_)
      for (Look& look : row) look = Look{};
    drawnWidth_ = width;
    drawnBorder_ = screen_.border;
    layoutValid_ = true;
  }
  bool hidden = style_ == TerminalStyle::standard && blinkHidden(Clock::now());
  bool changed = false;
  hasBlinkingCells_ = false;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < width; ++column) {
      const Cell& cell = screen_.cells[row][column];
      hasBlinkingCells_ = hasBlinkingCells_ || cell.blinks();
      Look look = lookOf(cell, hidden);
      if (look == drawn_[row][column]) continue;
      wchar_t glyph[2] = {static_cast<wchar_t>(look.glyph), L'\0'};
      cchar_t character;
      setcchar(&character, glyph, static_cast<attr_t>(look.attributes), look.pair, nullptr);
      mvwadd_wch(stdscr, originRow_ + row, originColumn_ + column, &character);
      drawn_[row][column] = look;
      changed = true;
    }
  drawnHidden_ = hidden;
  placeCursor(changed);
}

void TerminalDevice::placeCursor(bool contentChanged) {
  int visible = style_ == TerminalStyle::speech || screen_.cursorVisible ? 1 : 0;
  if (visible != cursorShown_) {
    curs_set(visible);
    cursorShown_ = visible;
  }
  int row = originRow_ + std::clamp(screen_.cursorRow, 1, kRows) - 1;
  int column = originColumn_ + std::clamp(screen_.cursorColumn, 1, screen_.width) - 1;
  wmove(stdscr, row, column);
  if (contentChanged || row != cursorAtRow_ || column != cursorAtColumn_) {
    wrefresh(stdscr);
    cursorAtRow_ = row;
    cursorAtColumn_ = column;
  }
}

void TerminalDevice::drawTooSmallMessage() {
  tooSmall_ = true;
  layoutValid_ = false;
  std::wstring text = L"La finestra è troppo piccola per Quarvento: servono almeno " +
                      numberText(screen_.width) + L" colonne e " + numberText(kRows) +
                      L" righe, ora ne ha " + numberText(terminalColumns_) + L" e " +
                      numberText(terminalRows_) +
                      L". Allarga la finestra e il programma riprende da dove era.";
  std::vector<std::wstring> lines = wrapWords(text, terminalColumns_ - 2);
  werase(stdscr);
  wattrset(stdscr, A_NORMAL);
  int firstRow = std::max(0, (terminalRows_ - static_cast<int>(lines.size())) / 2);
  short pair = pairFor(15, 0);
  for (std::size_t i = 0; i < lines.size() && firstRow + static_cast<int>(i) < terminalRows_; ++i) {
    int column = std::max(0, (terminalColumns_ - static_cast<int>(lines[i].size())) / 2);
    wattr_set(stdscr, depth_ == ColourDepth::sixteen ? A_NORMAL : A_BOLD, pair, nullptr);
    mvwaddnwstr(stdscr, firstRow + static_cast<int>(i), column, lines[i].c_str(), terminalColumns_ - column);
  }
  wattrset(stdscr, A_NORMAL);
  // Screen readers follow the cursor: it stands where the message begins.
  int visible = style_ == TerminalStyle::speech ? 1 : 0;
  curs_set(visible);
  cursorShown_ = visible;
  wmove(stdscr, firstRow, 0);
  cursorAtRow_ = cursorAtColumn_ = -1;
  wrefresh(stdscr);
}

void TerminalDevice::readSignals() {
  unsigned char bytes[64];
  bool resized = false;
  for (;;) {
    ssize_t count = read(signalPipe_[0], bytes, sizeof bytes);
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) resized = resized || bytes[i] == SIGWINCH;
  }
  if (signalState.endingSignal != 0) throw TerminalSignal{signalState.endingSignal};
  if (resized) {
    measureTerminal();
    clearok(curscr, TRUE);  // what the terminal shows after a resize is anyone's guess
    render();
  }
}

void TerminalDevice::takeKeys(std::vector<std::string> keys) {
  // Keys typed while the pupil cannot see the screen are dropped.
  if (tooSmall_) return;
  for (std::string& key : keys) keys_.push_back(std::move(key));
}

void TerminalDevice::readInput() {
  char bytes[256];
  ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
  if (count > 0) {
    takeKeys(decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(count))));
    if (decoder_.pending()) pendingSince_ = Clock::now();
    return;
  }
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  throw TerminalSignal{SIGHUP};  // the terminal has gone
}

void TerminalDevice::pollOnce(int timeoutMs) {
  pollfd watched[2] = {{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0},
                       {.fd = signalPipe_[0], .events = POLLIN, .revents = 0}};
  int ready = poll(watched, 2, timeoutMs);
  if (ready < 0 && errno != EINTR) throw TerminalSignal{SIGHUP};
  if (ready < 0 || watched[1].revents != 0) readSignals();
  if (ready > 0 && watched[0].revents != 0) readInput();
  Clock::time_point now = Clock::now();
  if (decoder_.pending() && now - pendingSince_ >= kKeyCompletion) takeKeys(decoder_.expire());
  if (style_ == TerminalStyle::standard && hasBlinkingCells_ && !tooSmall_ &&
      blinkHidden(now) != drawnHidden_)
    render();
}

void TerminalDevice::waitUntil(Clock::time_point deadline, bool endOnKey) {
  for (;;) {
    Clock::time_point now = Clock::now();
    if (!tooSmall_ && ((endOnKey && !keys_.empty()) || now >= deadline)) return;
    // While the window is too small the program stands still: only a resize, a signal or
    // the rest of a key can wake it.
    int timeoutMs = -1;
    if (!tooSmall_) {
      auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
      timeoutMs = static_cast<int>(std::min<long long>(remaining, 24 * 3600 * 1000LL));
      if (style_ == TerminalStyle::standard && hasBlinkingCells_)
        timeoutMs = std::min(timeoutMs, millisecondsToNextBlink(now));
    }
    if (decoder_.pending()) {
      auto completion =
          std::chrono::ceil<std::chrono::milliseconds>(pendingSince_ + kKeyCompletion - now).count();
      int completionMs = static_cast<int>(std::max<long long>(completion, 0));
      timeoutMs = timeoutMs < 0 ? completionMs : std::min(timeoutMs, completionMs);
    }
    pollOnce(timeoutMs);
  }
}

namespace {
std::chrono::steady_clock::duration secondsToDuration(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return {};
  seconds = std::min(seconds, 24.0 * 3600);
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}
}  // namespace

std::string TerminalDevice::nextKey() {
  pollOnce(0);  // signals, resizes and keys that came in meanwhile
  if (keys_.empty() || tooSmall_) waitUntil(Clock::now() + kKeyWait, true);
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void TerminalDevice::waitForKey(double seconds) {
  pollOnce(0);
  waitUntil(Clock::now() + secondsToDuration(seconds), true);
}

void TerminalDevice::sleep(double seconds) {
  pollOnce(0);
  waitUntil(Clock::now() + secondsToDuration(seconds), false);
}

double TerminalDevice::clockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

std::string TerminalDevice::todayDate() {
  std::time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  int year = local.tm_year + 1900;
  return twoDigits(local.tm_mon + 1) + "-" + twoDigits(local.tm_mday) + "-" + twoDigits(year / 100) +
         twoDigits(year % 100);
}

}  // namespace quarvento
