#pragma once
// The device for tests: keys come from a script, the clock moves only when the script or
// a wait moves it, sounds are recorded with the time they would start; a note cut short
// by a replacing sound is recorded as far as it sounded.

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/device.h"

namespace quarvento {

// Thrown when the program asks for a key and the script has none left.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the key script has ended") {}
};

struct PlayedNote {
  Note note;
  double startSeconds = 0;
  Voice voice = Voice::music;
};

class HeadlessDevice : public Device, public SoundOutput {
 public:
  // Script: every character of the text is one key (code page 437).
  void type(std::string_view cp437Text);
  // Script: one key as the console hands it on (for instance scanKey(scan::kUp)).
  void press(std::string key);
  // Script: the clock moves on before the next key; the poll that finds this sees no key.
  void elapse(double seconds);

  void setClock(double secondsSinceMidnight) { clock_ = secondsSinceMidnight; }
  void setDate(std::string mmddyyyy) { date_ = std::move(mmddyyyy); }
  bool scriptEmpty() const { return script_.empty(); }

  const Screen& shown() const { return shown_; }
  const std::vector<PlayedNote>& played() const { return played_; }
  void clearPlayed() { played_.clear(); }

  // Device
  void show(const Screen& screen) override;
  std::string nextKey() override;
  std::string waitingKey() override;
  std::string awaitKey() override;
  void waitForKey(double seconds) override;
  void sleep(double seconds) override;
  double clockSeconds() override { return clock_; }
  std::string todayDate() override { return date_; }

  // SoundOutput
  void queueNotes(Voice voice, const std::vector<Note>& notes) override;
  void replaceNotes(Voice voice, const std::vector<Note>& notes) override;
  double queuedSeconds(Voice voice) override;

 private:
  struct Elapse {
    double seconds;
  };
  using Event = std::variant<std::string, Elapse>;

  std::deque<Event> script_;
  double clock_ = 10 * 3600;
  std::string date_ = "12-23-2026";
  double& soundEnd(Voice voice) { return soundEnd_[static_cast<std::size_t>(voice)]; }

  double soundEnd_[kVoiceCount] = {};
  Screen shown_;
  std::vector<PlayedNote> played_;
};

}  // namespace quarvento
