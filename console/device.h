#pragma once
// The seam between the console and what shows it: a real terminal or the headless test device.

#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace quarvento {

// Keys as the console hands them on: one code-page-437 character, or two characters
// (0 and the PC scan code) for cursor and function keys.
namespace scan {
inline constexpr char kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kHome = 71, kEnd = 79,
                      kPageUp = 73, kPageDown = 81, kInsert = 82, kDelete = 83, kF1 = 59,
                      kF10 = 68, kF11 = static_cast<char>(133), kF12 = static_cast<char>(134);
}  // namespace scan

inline std::string scanKey(char scanCode) { return std::string{'\0', scanCode}; }

inline constexpr char kEnter = 13, kEscape = 27, kBackspace = 8;

inline bool isEnterKey(std::string_view key) { return key.size() == 1 && key[0] == kEnter; }

class Device {
 public:
  virtual ~Device() = default;
  // Brings what the pupil sees up to date with the screen.
  virtual void show(const Screen& screen) = 0;
  // The next key, or "" when none arrives within a short wait: about 20 ms, and up to
  // 100 ms once neither a key nor a change of the screen has come for a while. A key ends
  // the wait the moment it arrives; timed waits belong to waitForKey and sleep.
  virtual std::string nextKey() = 0;
  // The key already waiting, or "" at once.
  virtual std::string waitingKey() = 0;
  // The next key, however long it takes to come.
  virtual std::string awaitKey() = 0;
  // Waits up to `seconds`, returning early when a key is pressed; the key stays queued.
  virtual void waitForKey(double seconds) = 0;
  // Waits `seconds`; keys pressed meanwhile stay queued.
  virtual void sleep(double seconds) = 0;
  // Seconds since local midnight.
  virtual double clockSeconds() = 0;
  // Today's date as mm-dd-yyyy.
  virtual std::string todayDate() = 0;
};

// One note or rest of a music string; a rest has frequency 0.
struct Note {
  double frequencyHz = 0;
  double soundMs = 0;
  double silenceMs = 0;
  bool operator==(const Note&) const = default;
};

// No note lasts longer: music strings refuse longer ones, and sound output cuts them there.
inline constexpr double kLongestNoteMs = 60000;

// Voices mixed into one sound: the music, and the answers to the pupil's keys (the tone
// for a wrong key, the beep for a right one), which sound at the key press whatever else
// plays, each without cutting the others short.
enum class Voice { music, keyTone, beep };
inline constexpr int kVoiceCount = 3;

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // Queues the notes on the voice behind whatever it still sounds, and returns at once.
  virtual void queueNotes(Voice voice, const std::vector<Note>& notes) = 0;
  // Stops what the voice still sounds (within a few milliseconds, without a click) and
  // starts the notes in its place; returns at once.
  virtual void replaceNotes(Voice voice, const std::vector<Note>& notes) = 0;
  // Seconds until everything queued on the voice has sounded.
  virtual double queuedSeconds(Voice voice) = 0;
};

}  // namespace quarvento
