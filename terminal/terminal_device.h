#pragma once
// The real terminal behind the console: the virtual screen centred in the terminal's
// alternate screen with the margin in the border colour, keys read straight from the
// terminal and decoded by KeyDecoder, and the terminal given back on every way out.
// It speaks the terminal's own language from the terminfo database (ncursesw) and sends
// only the cells that changed, in the order of the fewest moves and colour changes, with
// the terminal's repeat for a run of one glyph and its saved cursor for the place the next
// change starts, so a key echoed at a prompt costs a few bytes. One at a time in a process: it owns the terminal and the
// signals that end or suspend the program: an ending signal (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT) or a hang-up comes as the end of the input.

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/device.h"
#include "console/screen.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_capabilities.h"
#include "terminal/terminal_charset.h"

namespace quarvento {

enum class TerminalStyle {
  standard,  // blinking cells blink by the front end's own redraw; the cursor as the console says
  speech,    // nothing animates (the terminal's own blink attribute); the cursor always visible
             // at the console's cursor, which screen readers follow
};

// The terminal cannot be used (no terminal, one the terminfo database does not know, or one
// that refuses to stop echoing keys). The message is Italian, UTF-8.
struct TerminalUnavailable : DeviceUnavailable {
  using DeviceUnavailable::DeviceUnavailable;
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
  // Whether what the program drew stays on the terminal once it is given back: a terminal
  // without an alternate screen (the Linux console) keeps it.
  bool keepsScreenAfterRestore() const { return caps_.enterScreen.empty(); }

  // Device
  void show(const Screen& screen) override;
  DeviceEvent waitForEvent(double deadline) override;
  double steadySeconds() override;
  bool blinksByRedraw() const override { return style_ == TerminalStyle::standard; }

 private:
  using Clock = std::chrono::steady_clock;

  // Terminal attributes as sent: ANSI colour numbers (-1: the terminal's own) and flags.
  struct Style {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const Style&) const = default;
  };
  // One cell as the terminal shows it, after colours and blinking are applied.
  struct Look {
    char32_t glyph = 0;  // 0: unknown, drawn at the next update
    Style style;
    bool operator==(const Look&) const = default;
  };
  enum class ColourDepth { none, eight, sixteen };

  void release();
  void enterTerminal();
  bool leaveTerminal();  // false when the modes could not be given back
  void suspend();
  void pollOnce(int timeoutMs);
  void readInput();
  void takeKeys(const std::vector<Key>& keys, double seconds);
  void readSignals();
  void measureTerminal();

  void render();
  void startLayout();
  double seenSecondsOf(Clock::time_point time) const;
  void setTooSmall(bool tooSmall);
  void drawTooSmallMessage();
  void placeCursor(bool visible, int row, int column);
  Look lookOf(const Cell& cell, bool hidden) const;
  Look shownLook(int row, int column) const;  // of screen_, console cell 0-based
  void blankCellsFirst();
  void blankRun(int row, int from, int to, const Look& blank);
  void put(int row, int column, const Look& look);
  void moveTo(int row, int column);
  void useStyle(const Style& style);
  std::string styleChange(Style from, bool fromKnown, const Style& to) const;
  static std::string joinedAttributes(const std::vector<std::string>& parts);

  // Changed cells of one console row, side by side, in one style: [first, end), 0-based.
  struct Run {
    int row = 0;
    int first = 0;
    int end = 0;
  };
  static constexpr std::size_t kMostRunsOrdered = 32;
  std::vector<Run> changedRuns();
  Style wantedStyle(const Run& run) const;
  void writeRuns(const std::vector<Run>& runs);
  void writeRun(const Run& run, bool lastOfFrame);
  // How the cursor gets to a place (and into a style): the bytes and what it is in then.
  struct Lead {
    std::string bytes;
    Style style;
    bool styleKnown = false;
    bool restores = false;  // through the saved place
  };
  Lead leadTo(int row, int column, const Style* style) const;
  void takeLead(const Lead& lead, int row, int column);
  std::string unchangedCellsUpTo(int row, int column) const;
  void savePlace();
  void send();

  TerminalStyle style_;
  TerminalCharset charset_;  // before decoder_, which reads in it
  TerminalCapabilities caps_;
  ColourDepth depth_ = ColourDepth::none;
  bool active_ = false;
  int signalPipe_[2] = {-1, -1};

  int terminalRows_ = 0;
  int terminalColumns_ = 0;
  bool tooSmall_ = false;  // changed only by setTooSmall, which keeps the time unseen
  Clock::duration unseenBefore_{};  // too small this long in all before unseenSince_
  Clock::time_point unseenSince_{};

  // The screen to show and what the terminal shows now, cell by cell, so only changes go out.
  Screen screen_;
  bool haveScreen_ = false;
  bool layoutValid_ = false;  // margin and placement as drawn still fit screen_ and the terminal
  int originRow_ = 0;         // 0-based terminal place of console cell 1,1
  int originColumn_ = 0;
  int drawnWidth_ = 0;
  int drawnBorder_ = -1;
  Look drawn_[kRows][kMaxColumns] = {};

  // What the terminal is known to be in; unknown after a clear or a wrap.
  std::string output_;
  std::vector<std::size_t> rowEnds_;  // speech style: where in output_ a row's words end
  bool positionKnown_ = false;
  int atRow_ = 0;
  int atColumn_ = 0;
  bool styleKnown_ = false;
  Style current_;
  // The place and style the terminal holds saved (DEC's save of the cursor), where the next
  // change is likely to start.
  bool savedKnown_ = false;
  bool savedUsed_ = false;  // saved since the terminal was taken: the main screen may share it
  int savedRow_ = 0;
  int savedColumn_ = 0;
  Style saved_;
  int savedCursorShown_ = -1;
  int cursorShown_ = -1;

  KeyDecoder decoder_;
  Clock::time_point pendingSince_{};  // when the decoder began waiting for the rest of a key
  struct TimedKey {
    Key key;
    double seconds;
  };
  std::deque<TimedKey> keys_;
  bool resized_ = false;  // a resize not yet reported
  int endingSignal_ = 0;  // the input has ended: the signal, SIGHUP for a terminal gone
};

}  // namespace quarvento
