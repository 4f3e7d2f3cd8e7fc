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
#include <optional>
#include <utility>

#include "console/cp437.h"

namespace quarvento {
namespace {

using namespace std::chrono_literals;

// How long nextKey waits for a key before answering "", and how long once nothing has
// happened for a while: a key still ends the wait the moment it arrives, so only the
// wake-ups of an idle program grow rarer.
constexpr auto kKeyWait = 20ms;
constexpr auto kIdleKeyWait = 500ms;
constexpr auto kIdleAfter = 2s;
// How long the rest of a key may take after its first bytes (Esc alone, a cut sequence).
constexpr auto kKeyCompletion = 50ms;
// Blinking cells show and hide in turn, each phase this long: about two blinks a second.
constexpr int kBlinkPhaseMs = 250;
// A program that does not reach a wait this long after an ending signal is ended from
// the signal handler itself.
constexpr unsigned kRestoreDeadlineSeconds = 2;

constexpr std::array<int, 4> kEndingSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array<int, 3> kNoticedSignals{SIGWINCH, SIGTSTP, SIGCONT};

// Console colours 0-7 in the terminal's (ANSI) order: console 1 is blue, ANSI 1 is red.
constexpr std::array<int, 8> kAnsiColour{0, 4, 2, 6, 1, 5, 3, 7};

int ansiColour(int consoleColour) { return kAnsiColour[consoleColour % 8] + (consoleColour >= 8 ? 8 : 0); }

// Signal handlers can reach nothing but process-wide state; this is the one place it is
// kept, written before the handlers are installed and read by them.
struct SignalState {
  int pipeWrite = -1;
  volatile sig_atomic_t endingSignal = 0;
  termios savedModes{};
  std::array<char, 256> resetBytes{};  // plain attributes, cursor shown, main screen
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

extern "C" void onNoticedSignal(int number) {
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

void installHandler(int number, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(number, &action, previous);
}

void installHandlers() {
  for (int number : kEndingSignals) installHandler(number, onEndingSignal, &signalState.previous[number]);
  for (int number : kNoticedSignals) installHandler(number, onNoticedSignal, &signalState.previous[number]);
  installHandler(SIGALRM, onRestoreDeadline, &signalState.previous[SIGALRM]);
  // Started by something that wants no stopping (no job control): so be it.
  if (signalState.previous[SIGTSTP].sa_handler == SIG_IGN)
    sigaction(SIGTSTP, &signalState.previous[SIGTSTP], nullptr);
}

void removeHandlers() {
  alarm(0);
  for (int number : kEndingSignals) sigaction(number, &signalState.previous[number], nullptr);
  for (int number : kNoticedSignals) sigaction(number, &signalState.previous[number], nullptr);
  sigaction(SIGALRM, &signalState.previous[SIGALRM], nullptr);
}

void prepareResetBytes(const TerminalCapabilities& caps) {
  std::string bytes = caps.resetAttributes + caps.showCursor + caps.leaveScreen;
  signalState.resetLength = std::min(bytes.size(), signalState.resetBytes.size());
  std::memcpy(signalState.resetBytes.data(), bytes.data(), signalState.resetLength);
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

std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; }

std::chrono::steady_clock::duration secondsToDuration(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) return {};
  seconds = std::min(seconds, 24.0 * 3600);
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

int millisecondsUntil(std::chrono::steady_clock::time_point then, std::chrono::steady_clock::time_point now) {
  auto remaining = std::chrono::ceil<std::chrono::milliseconds>(then - now).count();
  return static_cast<int>(std::clamp<long long>(remaining, 0, 24 * 3600 * 1000LL));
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
  enterTerminal();
  measureTerminal();
  blinkEpoch_ = lastActivity_ = Clock::now();
}

TerminalDevice::~TerminalDevice() { restore(); }

void TerminalDevice::restore() {
  if (!active_) return;
  active_ = false;
  leaveTerminal();
  removeHandlers();
  close(signalPipe_[0]);
  close(signalPipe_[1]);
  signalState.pipeWrite = -1;
  signalState.deviceExists = false;
}

void TerminalDevice::enterTerminal() {
  termios modes = keyByKeyModes(signalState.savedModes);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
  output_ += caps_.enterScreen;
  send();
  layoutValid_ = false;
  positionKnown_ = false;
  styleKnown_ = false;
  cursorShown_ = -1;
}

void TerminalDevice::leaveTerminal() {
  output_ += caps_.resetAttributes + caps_.showCursor + caps_.leaveScreen;
  send();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &signalState.savedModes);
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

bool TerminalDevice::blinkHidden(Clock::time_point now) const {
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - blinkEpoch_).count();
  return elapsed / kBlinkPhaseMs % 2 == 1;
}

int TerminalDevice::millisecondsToNextBlink(Clock::time_point now) const {
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - blinkEpoch_).count();
  return static_cast<int>(kBlinkPhaseMs - elapsed % kBlinkPhaseMs);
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
  output_ += caps_.moveTo(row, column);
  positionKnown_ = true;
  atRow_ = row;
  atColumn_ = column;
}

void TerminalDevice::useStyle(const Style& style) {
  if (styleKnown_ && style == current_) return;
  bool dropsAnAttribute = (current_.bold && !style.bold) || (current_.blink && !style.blink) ||
                          (current_.reverse && !style.reverse);
  if (!styleKnown_ || dropsAnAttribute) {
    output_ += caps_.resetAttributes;
    current_ = Style{};
    styleKnown_ = true;
  }
  if (style.bold && !current_.bold) output_ += caps_.bold;
  if (style.blink && !current_.blink) output_ += caps_.blink;
  if (style.reverse && !current_.reverse) output_ += caps_.reverse;
  if (style.foreground >= 0 && style.foreground != current_.foreground)
    output_ += caps_.foreground[style.foreground];
  if (style.background >= 0 && style.background != current_.background)
    output_ += caps_.background[style.background];
  current_ = style;
}

void TerminalDevice::put(int row, int column, const Look& look) {
  // Where the last cell would scroll the terminal, it stays as the clear left it.
  if (caps_.lastCellScrolls && row == terminalRows_ - 1 && column == terminalColumns_ - 1) return;
  moveTo(row, column);
  useStyle(look.style);
  appendInCharset(output_, look.glyph, charset_);
  if (++atColumn_ >= terminalColumns_) positionKnown_ = false;  // wrap pending: where is it?
}

void TerminalDevice::send() {
  writeAll(output_);
  output_.clear();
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

// A fresh terminal: cleared, the console placed in the middle, the margin in the border colour.
void TerminalDevice::startLayout() {
  output_ += caps_.resetAttributes + caps_.clearScreen;
  styleKnown_ = true;
  current_ = Style{};
  positionKnown_ = true;
  atRow_ = atColumn_ = 0;
  originRow_ = (terminalRows_ - kRows) / 2;
  originColumn_ = (terminalColumns_ - screen_.width) / 2;
  Look margin = lookOf(Cell{.code = ' ', .foreground = 7, .background = static_cast<std::uint8_t>(screen_.border)}, false);
  for (int row = 0; row < terminalRows_; ++row)
    for (int column = 0; column < terminalColumns_; ++column) {
      bool inside = row >= originRow_ && row < originRow_ + kRows && column >= originColumn_ &&
                    column < originColumn_ + screen_.width;
      if (!inside) put(row, column, margin);
    }
  for (auto& row : drawn_) std::fill(std::begin(row), std::end(row), Look{});
  drawnWidth_ = screen_.width;
  drawnBorder_ = screen_.border;
  tooSmall_ = false;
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
  bool hidden = style_ == TerminalStyle::standard && blinkHidden(Clock::now());
  bool changed = false;
  hasBlinkingCells_ = false;
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < screen_.width; ++column) {
      const Cell& cell = screen_.cells[row][column];
      hasBlinkingCells_ = hasBlinkingCells_ || cell.blinks();
      Look look = lookOf(cell, hidden);
      if (look == drawn_[row][column]) continue;
      put(originRow_ + row, originColumn_ + column, look);
      drawn_[row][column] = look;
      changed = true;
    }
  if (changed && hidden == drawnHidden_) lastActivity_ = Clock::now();
  drawnHidden_ = hidden;
  // Screen readers follow the cursor: in the speech style it always shows where the console's is.
  placeCursor(style_ == TerminalStyle::speech || screen_.cursorVisible,
              originRow_ + std::clamp(screen_.cursorRow, 1, kRows) - 1,
              originColumn_ + std::clamp(screen_.cursorColumn, 1, screen_.width) - 1);
  send();
}

void TerminalDevice::placeCursor(bool visible, int row, int column) {
  int shown = visible ? 1 : 0;
  if (shown != cursorShown_) output_ += visible ? caps_.showCursor : caps_.hideCursor;
  cursorShown_ = shown;
  moveTo(row, column);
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
  tooSmall_ = true;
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
  if (signalState.endingSignal != 0) throw TerminalSignal{signalState.endingSignal};
  if (stopped) {
    suspend();
  } else if (continued) {  // stopped from outside: the shell may have changed the terminal
    enterTerminal();
    measureTerminal();
    render();
  } else if (resized) {
    measureTerminal();
    render();
  }
}

void TerminalDevice::takeKeys(std::vector<std::string> keys) {
  // Keys typed while the pupil cannot see the screen are dropped.
  if (tooSmall_ || keys.empty()) return;
  for (std::string& key : keys) keys_.push_back(std::move(key));
  lastActivity_ = Clock::now();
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
      timeoutMs = millisecondsUntil(deadline, now);
      if (style_ == TerminalStyle::standard && hasBlinkingCells_)
        timeoutMs = std::min(timeoutMs, millisecondsToNextBlink(now));
    }
    if (decoder_.pending()) {
      int completionMs = millisecondsUntil(pendingSince_ + kKeyCompletion, now);
      timeoutMs = timeoutMs < 0 ? completionMs : std::min(timeoutMs, completionMs);
    }
    pollOnce(timeoutMs);
  }
}

std::string TerminalDevice::nextKey() {
  if (keys_.empty()) {
    bool idle = Clock::now() - lastActivity_ >= kIdleAfter;
    waitUntil(Clock::now() + (idle ? kIdleKeyWait : kKeyWait), true);
    // After a long wait a key that came during it is handed on at the next call, at once:
    // this call is then the poll that found none at the moment the key came, so a program
    // that times from its last empty poll times from the keystroke. A short wait hands the
    // key on at once, so that whatever a screen does between polls never delays a key.
    if (idle) return {};
  }
  pollOnce(0);  // typed ahead: signals and resizes still come first
  if (keys_.empty() || tooSmall_) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::string TerminalDevice::waitingKey() {
  pollOnce(0);
  if (keys_.empty() || tooSmall_) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

// Sleeps in the kernel until a key, a signal, a resize or a blink needs the program.
std::string TerminalDevice::awaitKey() {
  for (;;) {
    waitUntil(Clock::time_point::max(), true);
    std::string key = waitingKey();
    if (!key.empty()) return key;
  }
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
