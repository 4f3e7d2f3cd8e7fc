#pragma once
// The seam between the console and what shows it: a real terminal or the headless test device.

#include <stdexcept>
#include <string>
#include <string_view>

#include "console/key.h"
#include "console/local_clock.h"
#include "console/screen.h"
#include "sound/sound_output.h"

namespace quarvento {

// What a wait on the device ends with.
struct DeviceEvent {
  enum class Kind {
    key,      // a key came: `key` and `seconds`
    resized,  // what shows the screen changed size (the device has drawn it anew)
    timeout,  // the deadline came first
    ended,    // no more input will come: the terminal has gone, a signal asks to end, the
              // script is used up; `signalNumber` says which signal (0: none). Every later
              // wait ends so again.
  };
  Kind kind = Kind::timeout;
  Key key;
  double seconds = 0;    // when the key came, on the device's steady clock
  int signalNumber = 0;

  static DeviceEvent keyTyped(Key key, double seconds) { return {Kind::key, key, seconds, 0}; }
  static DeviceEvent resize() { return {Kind::resized, {}, 0, 0}; }
  static DeviceEvent timedOut() { return {Kind::timeout, {}, 0, 0}; }
  static DeviceEvent inputEnded(int signalNumber = 0) { return {Kind::ended, {}, 0, signalNumber}; }
};

// What shows the screen cannot be used, or has refused to be taken back (a terminal after
// a stop): the program ends telling the message (Italian, UTF-8) and nothing more.
struct DeviceUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The DSA mode's phrase rows: the phrase on `modelRow`, the pupil's copy on the row below it
// and the wrong-key sign on the next. A device that can shows them larger, spaced, in a font
// made for such readers, on the background the pupil chose; a terminal shows its cells.
enum class ReadingBackground { cream, paleBlue };
struct ReadingRows {
  int modelRow = 0;  // 0: no phrase rows now
  ReadingBackground background = ReadingBackground::cream;
};

// A front end shows the screen, hands on events and tells the time; every waiting policy
// (polls, pauses, keys queued during sleeps, blinking) lives in the console above it.
// All calls come from one thread. Kept small so that a front end with an event loop of its
// own (a browser) can serve it from a worker, or by suspending the program in waitForEvent.
class Device {
 public:
  virtual ~Device() = default;
  // Brings what the pupil sees up to date with the screen, sending only what changed.
  // With blinksByRedraw(), blinking cells show as blanks while screen.blinkHidden.
  virtual void show(const Screen& screen) = 0;
  // Sleeps until an event comes or steadySeconds() reaches `deadline` (infinity: no
  // deadline). A key already come is handed on at once, whatever the deadline; with a
  // deadline already past the call only looks. A device whose screen cannot be seen (a
  // window too small) may hold the program there past the deadline.
  virtual DeviceEvent waitForEvent(double deadline) = 0;
  // Seconds on a clock that only moves forward, for intervals; its zero means nothing. A
  // device may hold it still while the pupil cannot see the screen (a hidden tab), so that
  // no timed interval counts that time.
  virtual double steadySeconds() = 0;
  // The local wall clock, for dates and the random seed: seconds since midnight...
  virtual double wallClockSeconds() { return localSecondsSinceMidnight(); }
  // ...and today's date as mm-dd-yyyy. Every real device tells the computer's; a test's
  // device tells the time its script wants.
  virtual std::string todayDate() { return localDateText(); }
  // Whether the console makes cells blink by showing the screen again every phase, or the
  // device (or nothing) blinks them by itself.
  virtual bool blinksByRedraw() const = 0;
  // Whether the program takes Tab as a key of its own now. A terminal hands Tab on anyway;
  // a browser page otherwise leaves it to the browser, whose way to its controls it is.
  virtual void setTabTaken(bool /*taken*/) {}
  virtual void setReadingRows(const ReadingRows& /*rows*/) {}
  // Whether the screen reader behind the device says every key typed by itself, a blank or
  // a sign too (a desktop reader's key echo in a browser page): then the program names none
  // again, or the pupil hears each twice.
  virtual bool readerEchoesEveryKey() const { return false; }
};

}  // namespace quarvento
