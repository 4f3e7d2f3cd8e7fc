#pragma once
// The device for tests: a scripted source of events. Keys come from a script, stamped with
// the scripted clock when they come; the clock moves only when the script or a wait moves
// it; sounds are recorded with the time they would start. Once the script is used up, a
// wait until a deadline lets the time pass (the pupil sits still), but a wait without a
// deadline, or a look at what has come (every key call starts with one), ends the input.
// A note cut short by a replacing sound is recorded as far as it sounded.

#include <deque>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/console.h"
#include "console/device.h"

namespace quarvento {

// What a wait throws when the program asks for a key and the script has none left.
using ScriptEnded = InputEnded;

struct PlayedNote {
  Note note;
  double startSeconds = 0;  // on the steady clock
  Voice voice = Voice::music;
};

class HeadlessDevice : public Device, public SoundOutput {
 public:
  // Script: every character of the text is one key (code page 437).
  void type(std::string_view cp437Text);
  // Script: one key (for instance kEscape or scanKey(scan::kUp)).
  void press(Key key);
  // Script: time passes before the next key; a wait that ends meanwhile sees no key.
  void elapse(double seconds);
  // Script: the wall clock is set forward or back (a hand-set clock, summer time, a time
  // server) before the next key; the steady clock does not move.
  void stepWallClock(double seconds);

  // Both clocks start at 10:00; setting the wall clock leaves the steady clock alone.
  void setClock(double secondsSinceMidnight) { wallClock_ = secondsSinceMidnight; }
  void setDate(std::string mmddyyyy) { date_ = std::move(mmddyyyy); }
  // Whether the console must animate blinking by showing the screen again (as the terminal
  // in the standard style does); off unless told.
  void setBlinksByRedraw(bool redraw) { blinksByRedraw_ = redraw; }
  bool scriptEmpty() const { return script_.empty(); }
  // Whether a wait until this deadline would end the input now.
  bool endsInput(double deadline) const;

  const Screen& shown() const { return shown_; }
  // Keeps every text one row shows from now on (code page 437, trailing blanks removed), for
  // what stays only for a while.
  void watchRow(int row) { watchedRow_ = row; }
  const std::vector<std::string>& rowTexts() const { return rowTexts_; }
  // How many times the program has waited on the device: each wait is a wake-up.
  int waits() const { return waits_; }
  const std::vector<PlayedNote>& played() const { return played_; }
  void clearPlayed() {
    played_.clear();
    ended_ = 0;
  }

  // Device
  void show(const Screen& screen) override;
  DeviceEvent waitForEvent(double deadline) override;
  double steadySeconds() override { return steady_; }
  double wallClockSeconds() override { return wallClock_; }
  std::string todayDate() override { return date_; }
  bool blinksByRedraw() const override { return blinksByRedraw_; }
  void setTabTaken(bool taken) override { tabTaken_ = taken; }
  bool tabTaken() const { return tabTaken_; }

  // SoundOutput
  void queueNotes(Voice voice, const std::vector<Note>& notes) override;
  void replaceNotes(Voice voice, const std::vector<Note>& notes) override;
  double queuedSeconds(Voice voice) override;

 private:
  struct Elapse {
    double seconds;
  };
  struct WallClockStep {
    double seconds;
  };
  using Event = std::variant<Key, Elapse, WallClockStep>;

  void advance(double seconds);

  std::deque<Event> script_;
  double steady_ = 10 * 3600;
  double wallClock_ = 10 * 3600;
  std::string date_ = "12-23-2026";
  bool blinksByRedraw_ = false;
  bool tabTaken_ = false;
  double& soundEnd(Voice voice) { return soundEnd_[static_cast<std::size_t>(voice)]; }

  double soundEnd_[kVoiceCount] = {};
  Screen shown_;
  int watchedRow_ = 0;
  std::vector<std::string> rowTexts_;
  std::vector<PlayedNote> played_;
  // The notes before this one have ended: no replacement can cut or drop them any more.
  std::size_t ended_ = 0;
  int waits_ = 0;
};

}  // namespace quarvento
