/*
 * Changes the screen in memory only: drawing calls alter the cells, colours and cursor in screen_,
 * and the device gets the result at the next show, which the waits for keys make themselves.
 * Printed text and the echo of typed lines both pass through putCharacter, which stamps the
 * current colours on a cell and moves the cursor on. Filling the bottom right corner sets
 * wrapPending_, a scroll owed until more is written; placing the cursor or clearing the screen
 * drops it. File work runs on a second thread where threads are built in, while the caller waits
 * for it.
 */
#include "console/console.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#ifndef __EMSCRIPTEN__
#include <csignal>
#include <future>
#include <system_error>
#include <thread>
#endif

namespace quarvento {
namespace {

constexpr int kZoneWidth = 14;
// From here on no zone follows: at 80 columns the last one runs to the right edge.
constexpr int kLastZoneColumn = 57;
constexpr std::size_t kMaxTypedLine = 255;

void requireRange(int value, int low, int high) {
  if (value < low || value > high) throw ConsoleError(error::kIllegalFunctionCall);
}

std::string trimBlanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  // Without this, a text of blanks alone would make substr throw, its start being npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string formatNumber(double n) {
  std::string bare = formatNumberBare(n);
  return (bare[0] == '-' ? "" : " ") + bare + " ";
}

Console::Console(Device& device, SoundOutput& sound, Storage& storage)
    : device_(device), sound_(sound), storage_(storage) {
  clearScreen();
  blinkEpoch_ = lastActivity_ = device_.steadySeconds();
}

void Console::setWidth(int columns) {
  if (columns != 40 && columns != 80) throw ConsoleError(error::kIllegalFunctionCall);
  screen_.width = columns;
  clearScreen();
}

void Console::setScreenMode(int mode, int) {
  requireRange(mode, 0, 1);
  // Asking for the mode already set keeps the screen's contents; only a real change clears them.
  // Going back to mode 0 leaves the width at 40.
  if (mode == screenMode_) return;
  screenMode_ = mode;
  if (mode == 1) screen_.width = 40;
  clearScreen();
}

void Console::setColour(int foreground) {
  requireRange(foreground, 0, 31);
  foreground_ = foreground;
}

void Console::setColour(int foreground, int background) {
  // Checked before anything is stored, so a refused background leaves the foreground as it was.
  requireRange(background, 0, 15);
  setColour(foreground);
  background_ = background;
}

void Console::setColour(int foreground, int background, int border) {
  requireRange(border, 0, 15);
  setColour(foreground, background);
  screen_.border = border;
}

void Console::clearScreen() {
  Cell blank{.code = ' ',
             .foreground = static_cast<std::uint8_t>(foreground_),
             .background = static_cast<std::uint8_t>(background_)};
  for (auto& row : screen_.cells) row.fill(blank);
  screen_.cursorRow = 1;
  screen_.cursorColumn = 1;
  wrapPending_ = false;
}

void Console::locate(int row, int column) {
  requireRange(row, 1, kRows);
  requireRange(column, 1, screen_.width);
  screen_.cursorRow = row;
  screen_.cursorColumn = column;
  // A cursor placed elsewhere no longer owes the scroll, so the corner of row 25 can be filled
  // without moving the screen.
  wrapPending_ = false;
}

void Console::locate(int row, int column, bool cursorVisible) {
  locate(row, column);
  screen_.cursorVisible = cursorVisible;
}

void Console::scrollUp() {
  for (int row = 1; row < kRows; ++row) screen_.cells[row - 1] = screen_.cells[row];
  Cell blank{.code = ' ',
             .foreground = static_cast<std::uint8_t>(foreground_),
             .background = static_cast<std::uint8_t>(background_)};
  screen_.cells[kRows - 1].fill(blank);
}

void Console::lineEnd() {
  // Cleared first, so that a line ending right after the corner was filled scrolls once, not
  // twice.
  wrapPending_ = false;
  screen_.cursorColumn = 1;
  if (screen_.cursorRow == kRows)
    scrollUp();
  else
    ++screen_.cursorRow;
}

// A write that filled the last cell of row 25 scrolls only when more follows.
void Console::settleWrap() {
  if (wrapPending_) lineEnd();
}

void Console::putCharacter(std::uint8_t code) {
  settleWrap();
  Cell& cell = screen_.at(screen_.cursorRow, screen_.cursorColumn);
  cell = Cell{.code = code,
              .foreground = static_cast<std::uint8_t>(foreground_),
              .background = static_cast<std::uint8_t>(background_)};
  // Above the bottom row the wrap happens at once: 40 characters printed from column 1 of row 3 at
  // width 40 leave the cursor on row 4, and a printLine then ends on row 5.
  if (screen_.cursorColumn < screen_.width)
    ++screen_.cursorColumn;
  else if (screen_.cursorRow < kRows)
    lineEnd();
  else
    wrapPending_ = true;  // the bottom row scrolls only when more follows
}

void Console::print(std::string_view text) {
  for (char c : text) putCharacter(static_cast<std::uint8_t>(c));
}

void Console::printLine(std::string_view text) {
  print(text);
  lineEnd();
}

void Console::nextZone() {
  settleWrap();
  int column = screen_.cursorColumn;
  // A zone must fit whole: at width 40, column 27 still moves on to 29 (27 + 14 = 41), while
  // column 28 starts a new line.
  if (column >= kLastZoneColumn || column + kZoneWidth > screen_.width + 1) {
    lineEnd();
    return;
  }
  // A cursor already at a zone's start moves a full zone: 15 gives (14 / 14 + 1) * 14 + 1 = 29.
  screen_.cursorColumn = ((column - 1) / kZoneWidth + 1) * kZoneWidth + 1;
}

std::uint8_t Console::charAt(int row, int column) const {
  requireRange(row, 1, kRows);
  requireRange(column, 1, screen_.width);
  return screen_.at(row, column).code;
}

std::string Console::readEchoedLine(int lastColumn) {
  // A typed line shows where the next character goes.
  screen_.cursorVisible = true;
  settleWrap();
  const int firstRow = screen_.cursorRow;
  std::string line;
  // Grows and shrinks together with line, so back() is valid whenever line is not empty.
  std::vector<std::pair<int, int>> places;  // where each typed character stands
  for (;;) {
    Key key = awaitKey();
    if (key == kEnter) break;
    if (key == kBackspace) {
      if (line.empty()) continue;
      auto [row, column] = places.back();
      places.pop_back();
      line.pop_back();
      locate(row, column);
      putCharacter(' ');
      // Writing the blank moved the cursor on, so it is put back for the next character.
      locate(row, column);
      continue;
    }
    if (!key.isTyped() || line.size() >= kMaxTypedLine) continue;
    settleWrap();
    // The row counts too: with lastColumn 40 at width 40, filling column 40 of a row above the
    // bottom puts the cursor at column 1 of the next, which the column test alone would accept.
    if (lastColumn > 0 && (screen_.cursorColumn > lastColumn || screen_.cursorRow != firstRow))
      continue;
    places.emplace_back(screen_.cursorRow, screen_.cursorColumn);
    line += key.character();
    putCharacter(static_cast<std::uint8_t>(key.character()));
  }
  lineEnd();
  return line;
}

std::string Console::inputLine(std::string_view prompt, int lastColumn) {
  print(prompt);
  print("? ");
  return trimBlanks(readEchoedLine(lastColumn));
}

std::string Console::readTypedLine() { return readEchoedLine(0); }

void Console::randomize(double seed) {
  std::uint64_t bits = 0;
  // All 64 bits of the double go into the seed, so seeds that differ only in their fraction still
  // differ here.
  std::memcpy(&bits, &seed, sizeof bits);
  std::seed_seq sequence{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
  random_.seed(sequence);
}

// Divides a 32-bit draw by 2 to the 32nd: 0 can come, 1 never does, and 2147483648 gives 0.5.
double Console::randomUnit() { return random_() / 4294967296.0; }

void Console::runFileWork(const std::function<void()>& work, double noticeAfterSeconds,
                          const std::function<void()>& notice) {
  show();
#ifdef __EMSCRIPTEN__
  // The browser's storage answers through the page, on the program's one thread.
  (void)noticeAfterSeconds;
  (void)notice;
  work();
#else
  // The task keeps an exception thrown by the work, which would otherwise end the program on
  // leaving the thread.
  std::packaged_task<void()> task([&work] {
    // Signals are the main thread's business (the terminal's resize and end).
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    work();
  });
  std::future<void> done = task.get_future();
  std::thread worker;
  try {
    worker = std::thread(std::move(task));
  } catch (const std::system_error&) {
    return work();  // no thread to be had: the work is done here, the screen already shown
  }
  if (done.wait_for(std::chrono::duration<double>(noticeAfterSeconds)) == std::future_status::timeout) {
    notice();
    show();
  }
  // Joined before the result is read, so a failure rethrown by get leaves no thread running and
  // work, captured by reference, is no longer in use.
  worker.join();
  done.get();
#endif
}

}  // namespace quarvento
