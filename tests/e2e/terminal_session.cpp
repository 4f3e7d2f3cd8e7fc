/*
 * Runs a program on a pseudo-terminal and feeds what it writes to a libvterm emulator, so that a
 * test can type, send signals and look at the resulting screen. The constructor prepares the
 * emulator, opens the terminal pair and forks the program. From then on the emulated screen takes
 * in output only while pump or one of the wait functions is reading, so a look at the cells shows
 * the state of the last read. The session keeps the program's side of the terminal open as well,
 * which lets line modes be read and changed even after the program has ended. ConsoleView
 * translates between the emulator's cells and a 25-row console centred on them.
 */
#include "tests/e2e/terminal_session.h"

#include "tests/support/patience.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <utmp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "console/cp437.h"

namespace quarvento::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// ANSI colour order back to the console's: the two differ by swapping 1/4 and 3/6.
int consoleColour(const VTermColor& colour, bool foreground) {
  // A colour left at the terminal's default gives -1, so it cannot be mistaken for black, which is
  // 0.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return -1;
  static constexpr std::array<int, 8> kConsoleOf{0, 4, 2, 6, 1, 5, 3, 7};
  int index = colour.indexed.idx;
  // Index 12, for example, is 4 in the second group of eight: the table gives 1, and adding 8
  // makes console colour 9.
  return kConsoleOf[index % 8] + (index >= 8 ? 8 : 0);
}

std::string trimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::vector<std::string> mappedLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> libraries;
  for (std::string line; std::getline(maps, line);) {
    std::size_t path = line.find('/');
    if (path == std::string::npos || line.find(".so", path) == std::string::npos) continue;
    std::string library = line.substr(path);
    // One library is usually mapped in several segments, each with a line of its own, hence the
    // check for repeats.
    if (std::find(libraries.begin(), libraries.end(), library) == libraries.end()) libraries.push_back(library);
  }
  return libraries;
}

std::string programPath(std::string_view name) {
  std::string folder = name.rfind("quarvento", 0) == 0 ? "/programs/" : "/tests/e2e/";
  return std::string(QUARVENTO_BINARY_DIR) + folder + std::string(name);
}

// libvterm calls these while it parses bytes or resets, and hands back the session pointer given
// at registration. The session must therefore stay at the same address as long as its emulator
// lives.
struct SessionCallbacks {
  static int settermprop(VTermProp property, VTermValue* value, void* user) {
    auto* session = static_cast<TerminalSession*>(user);
    if (property == VTERM_PROP_ALTSCREEN) session->alternateScreen_ = value->boolean != 0;
    if (property == VTERM_PROP_CURSORVISIBLE) session->cursorVisible_ = value->boolean != 0;
    return 1;
  }
  static int movecursor(VTermPos position, VTermPos, int, void* user) {
    auto* session = static_cast<TerminalSession*>(user);
    // libvterm counts rows and columns from 0, the session from 1.
    session->cursorRow_ = position.row + 1;
    session->cursorColumn_ = position.col + 1;
    return 1;
  }
  static void output(const char* bytes, std::size_t length, void* user) {
    // The emulator's answers to the program's queries go back to the program.
    auto* session = static_cast<TerminalSession*>(user);
    while (length > 0) {
      ssize_t written = write(session->master_, bytes, length);
      if (written <= 0) return;
      bytes += written;
      length -= static_cast<std::size_t>(written);
    }
  }
};

namespace {
// libvterm keeps the pointer to this table, so it must outlive every session. Damage needs no
// callback because cells are fetched from the screen on demand.
const VTermScreenCallbacks kScreenCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = SessionCallbacks::movecursor,
    .settermprop = SessionCallbacks::settermprop,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};
}  // namespace

TerminalSession::TerminalSession(Options options) : rows_(options.rows), columns_(options.columns) {
  terminal_ = vterm_new(rows_, columns_);
  vterm_set_utf8(terminal_, 1);
  screen_ = vterm_obtain_screen(terminal_);
  // Without an alternate buffer libvterm ignores the program's switch to it, and alternateScreen_
  // would not follow.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_output_set_callback(terminal_, SessionCallbacks::output, this);
  // The reset comes after the callbacks are set because it reports the initial properties, such as
  // the visible cursor, through them.
  vterm_screen_reset(screen_, 1);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  // The program's path is both argv[0] and the file given to execve, which does not search PATH.
  std::vector<std::string> arguments{options.program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  // The options' settings first: the first of two equal names is the one a program reads.
  std::vector<std::string> environment = options.environment;
  for (std::string setting : {"TERM=" + options.term, std::string("LC_ALL=C.UTF-8"),
                              std::string("SDL_AUDIODRIVER=dummy"), std::string("PATH=/usr/bin:/bin"),
                              std::string("HOME=/nonexistent")})
    environment.push_back(std::move(setting));
  // A sanitizer build's settings reach the program under test too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);

  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  tcgetattr(slave_, &initialModes_);  // before the program can change them
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    close(master_);
    // Standard input, output and error all become this terminal, so error messages appear on the
    // emulated screen too.
    login_tty(slave_);  // a session of its own, with this terminal as its controlling one
    // A signal mask survives execve: a signal blocked in the test process would stay blocked in
    // the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<char*> argv, envp;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. The child is still a copy of the test process here, so it
    // must leave without running that process's exit handlers or flushing its buffers.
    _exit(127);
  }
  // Keeps programs started by later sessions from inheriting this terminal and holding it open.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

TerminalSession::~TerminalSession() {
  if (running()) {
    kill(pid_, SIGKILL);
    // Waits for the killed child so that it does not remain as a zombie.
    reap(true);
  }
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  vterm_free(terminal_);
}

void TerminalSession::type(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written <= 0) throw std::runtime_error("cannot write to the program's terminal");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Reads what the program wrote within `wait`; true if anything came.
bool TerminalSession::readOutput(Duration wait) {
  pollfd watched{.fd = master_, .events = POLLIN, .revents = 0};
  // Since the session holds the slave side open, the program's end causes no hang-up on the
  // master: poll simply times out.
  if (poll(&watched, 1, static_cast<int>(wait.count())) <= 0) return false;
  std::array<char, 65536> buffer;
  ssize_t count = read(master_, buffer.data(), buffer.size());
  if (count <= 0) return false;
  bytesReceived_ += static_cast<std::size_t>(count);
  vterm_input_write(terminal_, buffer.data(), static_cast<std::size_t>(count));
  return true;
}

void TerminalSession::reap(bool block) {
  if (!running()) return;
  int status = 0;
  rusage usage{};
  pid_t done = wait4(pid_, &status, block ? 0 : WNOHANG, &usage);
  if (done != pid_) return;
  // Follows the shell's convention: death by SIGTERM (15) gives 143, the same as a program that
  // catches it and exits with 128 + 15.
  exitStatus_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  peakMemoryKilobytes_ = usage.ru_maxrss;
}

// Stretches only the limits of waits. The durations given to pump and the quiet interval of
// waitForQuiet are used as they are.
TerminalSession::Duration TerminalSession::patient(Duration timeout) {
  return std::chrono::duration_cast<Duration>(timeout * testing::patience());
}

void TerminalSession::pump(Duration duration) {
  Clock::time_point end = Clock::now() + duration;
  // The cast cuts a remainder under a millisecond to 0, with which poll would return at once and
  // the loop would spin; the added millisecond prevents that, at the cost of a slight overrun.
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now())
    readOutput(std::min(std::chrono::duration_cast<Duration>(end - now), Duration{20}) + Duration{1});
}

bool TerminalSession::waitUntil(const std::function<bool()>& condition, Duration timeout) {
  Clock::time_point end = Clock::now() + patient(timeout);
  // The condition is tested before the clock, so it is tried at least once and again after the
  // last read. Reaping in each round lets a condition on running() come true.
  while (!condition()) {
    if (Clock::now() >= end) return false;
    readOutput(Duration{10});
    reap(false);
  }
  return true;
}

bool TerminalSession::waitForText(std::string_view utf8, Duration timeout) {
  // Rows are joined by newlines with their trailing blanks cut, so a text that wraps onto the next
  // row is not found.
  return waitUntil([&] { return screenText().find(utf8) != std::string::npos; }, timeout);
}

bool TerminalSession::waitForQuiet(Duration quiet, Duration timeout) {
  Clock::time_point end = Clock::now() + patient(timeout);
  Clock::time_point lastOutput = Clock::now();
  // The silence is counted from the call, and any output starts it again; a program that writes
  // more often than `quiet` makes this return false at the timeout.
  while (Clock::now() - lastOutput < quiet) {
    if (Clock::now() >= end) return false;
    if (readOutput(Duration{10})) lastOutput = Clock::now();
  }
  return true;
}

TerminalCell TerminalSession::cell(int row, int column) const {
  VTermScreenCell raw{};
  TerminalCell cell;
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return cell;
  vterm_screen_get_cell(screen_, VTermPos{.row = row - 1, .col = column - 1}, &raw);
  cell.text.clear();
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i)
    cp437::appendUtf8(cell.text, raw.chars[i]);
  // A cell never written holds no characters; a blank in its place keeps the columns of row()
  // aligned.
  if (cell.text.empty()) cell.text = " ";
  cell.foreground = consoleColour(raw.fg, true);
  cell.background = consoleColour(raw.bg, false);
  cell.bold = raw.attrs.bold;
  cell.blink = raw.attrs.blink;
  cell.reverse = raw.attrs.reverse;
  return cell;
}

std::string TerminalSession::row(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += cell(row, column).text;
  return trimRight(std::move(text));
}

std::string TerminalSession::screenText() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) text += row(r) + "\n";
  return text;
}

void TerminalSession::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(terminal_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel announces the new size with SIGWINCH. The emulator has been resized already, so the
  // program's redraw is parsed at the right size.
  ioctl(master_, TIOCSWINSZ, &size);
}

void TerminalSession::signal(int number) {
  // Once the child is reaped its number may belong to another process, so nothing is sent then.
  if (running()) kill(pid_, number);
}

std::optional<int> TerminalSession::waitForExit(Duration timeout) {
  waitUntil([&] { return !running(); }, timeout);
  // What the program wrote on its way out (giving the terminal back) is taken in too.
  if (!running()) waitForQuiet(Duration{50}, Duration{1000});
  return exitStatus_;
}

termios TerminalSession::terminalModes() const {
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}

// TCSANOW does not wait for pending output, so this works on a terminal whose output is stopped.
void TerminalSession::setTerminalModes(const termios& modes) { tcsetattr(slave_, TCSANOW, &modes); }

void TerminalSession::printOnTerminal(std::string_view bytes) {
  // Written on the program's side, these bytes reach the emulator like the program's own, at the
  // next read.
  [[maybe_unused]] ssize_t written = write(slave_, bytes.data(), bytes.size());
}

bool TerminalSession::terminalRestored() const {
  termios now = terminalModes();
  constexpr tcflag_t kLineModes = ICANON | ECHO | ISIG | IEXTEN;
  // Call waitForExit first: while the program runs this is false, and its last output must have
  // been read for the screen and cursor flags to count.
  return !running() && !alternateScreen_ && cursorVisible_ &&
         (now.c_lflag & kLineModes) == (initialModes_.c_lflag & kLineModes) &&
         (now.c_iflag & (ICRNL | IXON)) == (initialModes_.c_iflag & (ICRNL | IXON)) &&
         (now.c_oflag & OPOST) == (initialModes_.c_oflag & OPOST);
}

// Time on the CPU of each thread of the program, in nanoseconds as the scheduler counts it
// (finer than the clock ticks of /proc/pid/stat).
std::map<std::string, double> TerminalSession::threadCpuSeconds() const {
  std::map<std::string, double> seconds;
  std::error_code error;
  std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream schedstat(task.path() / "schedstat"), comm(task.path() / "comm");
    long long nanoseconds = 0;
    std::string name;
    // Threads of the same name are added together. A thread that has ended is no longer listed
    // under task, so its time is absent.
    if (schedstat >> nanoseconds && std::getline(comm, name))
      seconds[task.path().filename() == std::to_string(pid_) ? "main" : name] +=
          static_cast<double>(nanoseconds) / 1e9;
  }
  return seconds;
}

double TerminalSession::cpuSeconds() const {
  double total = 0;
  for (const auto& [thread, seconds] : threadCpuSeconds()) total += seconds;
  return total;
}

// The origin is computed once: 80 columns and a width of 40 give 20, so console column 1 is
// terminal column 21. After a resize a new view is needed.
ConsoleView::ConsoleView(const TerminalSession& session, int width)
    : session_(session),
      width_(width),
      originRow_((session.rows() - 25) / 2),
      originColumn_((session.columns() - width) / 2) {}

std::string ConsoleView::text(int row, int column, int cells) const {
  // Zero cells means up to the console's right edge; otherwise column 6 with 6 cells ends at
  // column 11.
  int last = cells == 0 ? width_ : column + cells - 1;
  std::string text;
  for (int c = column; c <= last; ++c) text += cell(row, c).text;
  return text;
}

std::string ConsoleView::line(int row) const { return trimRight(text(row)); }

TerminalCell ConsoleView::cell(int row, int column) const {
  return session_.cell(originRow_ + row, originColumn_ + column);
}

std::pair<int, int> ConsoleView::cursor() const {
  auto [row, column] = session_.cursor();
  // On a terminal of 30 rows and 100 columns with a width of 40 the origin is 2 and 30, so
  // terminal position 8, 31 becomes 6, 1. A cursor in the margin gives values outside the
  // console's range.
  return {row - originRow_, column - originColumn_};
}

}  // namespace quarvento::e2e
