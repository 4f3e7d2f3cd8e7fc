#pragma once
// The real terminal behind the console, on ncursesw: the virtual screen centred in the
// terminal's alternate screen with the margin in the border colour, keys read straight from
// the terminal and decoded by KeyDecoder, and the terminal given back on every way out.
// One at a time in a process: it owns the terminal and the signals that end the program.

#include <chrono>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>

#include "console/device.h"
#include "console/key_decoder.h"
#include "console/screen.h"

struct screen;  // ncurses' SCREEN, kept out of this header with the rest of curses.h

namespace quarvento {

enum class TerminalStyle {
  standard,  // blinking cells blink by the front end's own redraw; the cursor as the console says
  speech,    // nothing animates (the terminal's own blink attribute); the cursor always visible
             // at the console's cursor, which screen readers follow
};

// The terminal cannot be used (no terminal, or one the terminfo database does not know).
// The message is Italian, UTF-8.
struct TerminalUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thrown out of a wait when a signal asks the program to end (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT) or the terminal hangs up. Deliberately no std::exception, so that nothing on its
// way up to main takes it for a failure of the program.
struct TerminalSignal {
  int signalNumber;
};

class TerminalDevice : public Device {
 public:
  explicit TerminalDevice(TerminalStyle style);
  ~TerminalDevice() override;
  TerminalDevice(const TerminalDevice&) = delete;
  TerminalDevice& operator=(const TerminalDevice&) = delete;

  // Gives the terminal back as it was found (modes, main screen, cursor); later calls do
  // nothing. The destructor does it too.
  void restore();

  // Device
  void show(const Screen& screen) override;
  std::string nextKey() override;
  void waitForKey(double seconds) override;
  void sleep(double seconds) override;
  double clockSeconds() override;
  std::string todayDate() override;

 private:
  using Clock = std::chrono::steady_clock;

  // What one cell looks like on the terminal, after colours and blinking are applied.
  struct Look {
    char32_t glyph = 0;
    short pair = -1;
    unsigned attributes = 0;
    bool operator==(const Look&) const = default;
  };

  void setUpColours();
  void waitUntil(Clock::time_point deadline, bool endOnKey);
  void pollOnce(int timeoutMs);
  void readInput();
  void takeKeys(std::vector<std::string> keys);
  void readSignals();
  void measureTerminal();
  bool blinkHidden(Clock::time_point now) const;
  int millisecondsToNextBlink(Clock::time_point now) const;
  void render();
  void paintMargin(int border);
  void drawTooSmallMessage();
  void placeCursor(bool contentChanged);
  Look lookOf(const Cell& cell, bool hidden) const;
  Look blankLook(int background) const;
  short pairFor(int foreground, int background) const;

  TerminalStyle style_;
  ::screen* terminal_ = nullptr;
  bool active_ = false;
  int signalPipe_[2] = {-1, -1};

  enum class ColourDepth { none, eight, sixteen };
  ColourDepth depth_ = ColourDepth::none;

  int terminalRows_ = 0;
  int terminalColumns_ = 0;
  bool tooSmall_ = false;

  // The screen to show and what the terminal shows now, cell by cell, so only changes go out.
  Screen screen_;
  bool haveScreen_ = false;
  bool layoutValid_ = false;  // margin and placement as drawn still fit screen_ and the terminal
  int originRow_ = 0;         // 0-based terminal place of console cell 1,1
  int originColumn_ = 0;
  int drawnWidth_ = 0;
  int drawnBorder_ = -1;
  Look drawn_[kRows][kMaxColumns] = {};
  bool hasBlinkingCells_ = false;
  bool drawnHidden_ = false;  // the blink phase the drawn cells show
  int cursorShown_ = -1;      // the terminal cursor's visibility as last set
  int cursorAtRow_ = -1;      // where the terminal cursor was left
  int cursorAtColumn_ = -1;
  Clock::time_point blinkEpoch_{};

  KeyDecoder decoder_;
  Clock::time_point pendingSince_{};  // when the decoder began waiting for the rest of a key
  std::deque<std::string> keys_;
};

}  // namespace quarvento
