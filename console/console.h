#pragma once
// The console run time: a 25-row text screen of 40 or 80 columns, the keyboard, sound,
// the clock, chance and the files. Every screen of the program talks to it; front ends
// (terminal, headless) sit behind the Device seam, the files behind Storage.
// Text is code page 437 throughout; rows and columns are 1-based.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_error.h"
#include "console/device.h"
#include "console/screen.h"
#include "console/storage.h"
#include "console/text_file.h"
#include "sound/music.h"
#include "text/number_text.h"

namespace quarvento {

// Thrown out of a wait when no more input will come: the terminal has gone, a signal asks
// the program to end (signalNumber, 0 for none), a test's script is used up. Deliberately
// no std::exception, so that nothing on its way up to main takes it for a failure.
struct InputEnded {
  int signalNumber = 0;
};

class Console {
 public:
  Console(Device& device, SoundOutput& sound, Storage& storage);

  // Screen.
  void setWidth(int columns);
  void setScreenMode(int mode, int colourSwitch = 0);
  void setColour(int foreground);
  void setColour(int foreground, int background);
  void setColour(int foreground, int background, int border);
  void clearScreen();
  void locate(int row, int column);
  void locate(int row, int column, bool cursorVisible);
  void print(std::string_view text);
  void printLine(std::string_view text = {});
  // Moves to the next print zone (columns 1, 15, 29, 43, 57), like a comma in a list.
  void nextZone();
  std::uint8_t charAt(int row, int column) const;
  const Screen& screen() const { return screen_; }
  int width() const { return screen_.width; }
  int cursorRow() const { return screen_.cursorRow; }
  int cursorColumn() const { return screen_.cursorColumn; }

  // Tab reaches the program only while taken (a browser keeps it for its controls otherwise).
  void setTabTaken(bool taken) { device_.setTabTaken(taken); }
  bool readerEchoesEveryKey() const { return device_.readerEchoesEveryKey(); }
  void setReadingRows(const ReadingRows& rows) { device_.setReadingRows(rows); }

  // Keyboard. Keys come in the order typed; keys typed during a pause or a sleep stay waiting.
  // The next key, or none when none comes within a short wait: 20 ms, and 500 ms once neither
  // a key nor a change of the screen has come for 2 s. A key ends the wait when it comes.
  Key readKey();
  // The next key, however long it takes: the program sleeps until it comes.
  Key awaitKey();
  // Waits until one of the keys is typed and gives it; every other key is ignored. A letter
  // stands for both its cases and comes back as listed.
  Key awaitChoice(const std::vector<Key>& choices);
  // Waits for s or n, in either case: true for s.
  bool awaitYes() { return awaitChoice({'S', 'N'}) == 'S'; }
  // Whether a key has come and waits, without any wait.
  bool keyWaiting();
  // When the last key handed on was typed, in steadySeconds.
  double lastKeySeconds() const { return lastKeySeconds_; }
  // Typing beyond lastColumn (when given) is not taken, so that an answer stays in its box.
  std::string inputLine(std::string_view prompt, int lastColumn = 0);
  // A typed line as it is, with no prompt and no "? ".
  std::string readTypedLine();

  // Sound, time, chance.
  // Music strings queue one behind the other; in the foreground mode the call returns when
  // everything queued has sounded, in the background mode at once.
  void playTune(std::string_view music);
  // A new tune: the music still sounding from an earlier one (and what was queued behind
  // it) stops, and this string plays at once.
  void playTuneInstead(std::string_view music);
  // The tone that answers a wrong key, on its own voice over the music: it sounds at once.
  // While the one before still sounds none is added, and in foreground mode the hold ends
  // at the next key (which stays waiting): keys pressed in a burst never queue a hold each.
  void playKeyTone(std::string_view music);
  // A short tone for a right key, on its own voice over the rest; never waited for.
  void beep();
  // The pupil is going to hear sounds: the output gets ready, so that the first starts
  // promptly.
  void prepareSound() { sound_.prepare(); }
  // True when a key waits at its end (one that ended it, or came before).
  bool pauseSeconds(double seconds);
  // A pause that no key cuts short; keys pressed meanwhile stay waiting.
  void sleepSeconds(double seconds);
  // Seconds since local midnight by the wall clock, which may step: for seeds, not intervals.
  double clockSeconds();
  // Seconds on a clock that only moves forward: for intervals.
  double steadySeconds();
  std::string todayDate();
  void randomize(double seed);
  double randomUnit();

  // The program's files: each text file read and saved whole through TextFile, the locks,
  // the checks and the history's appends.
  Storage& storage() { return storage_; }

  // Work on the files that may take long (a stalled disk, a slow stick): the screen is
  // shown first, so that the last key and what it brought are seen at once; when the work
  // lasts longer than noticeAfterSeconds, `notice` draws a word of it, shown while the work
  // goes on. The work touches the storage alone, never the screen; its failure is thrown
  // here.
  void runFileWork(const std::function<void()>& work, double noticeAfterSeconds,
                   const std::function<void()>& notice);

  // Sends the screen to the front end; the console does so itself before every wait.
  void show();

 private:
  void putCharacter(std::uint8_t code);
  void lineEnd();
  void scrollUp();
  void settleWrap();
  std::string readEchoedLine(int lastColumn);
  ParsedMusic queueMusic(Voice voice, bool replacing, std::string_view music);
  void waitUntilSounded(Voice voice);
  void waitUntil(double deadline, bool endOnKey);
  void lookIfNoKey();
  void takeEvent(const DeviceEvent& event);
  Key takeKey();
  double deadlineAfter(double seconds);
  bool blinkHiddenAt(double seconds) const;
  bool restingAt(double seconds) const;  // long enough without a key or a change to stop blinking
  double nextBlinkChange(double seconds) const;

  Device& device_;
  SoundOutput& sound_;
  Storage& storage_;
  Screen screen_;
  int foreground_ = 7;
  int background_ = 0;
  int screenMode_ = 0;
  bool wrapPending_ = false;  // the last write filled the last cell of row 25
  MusicState music_;
  double keyToneStart_ = 0;  // steady clock readings: when the last key tone began and will end
  double keyToneEnd_ = 0;
  std::mt19937 random_;

  struct TimedKey {
    Key key;
    double seconds;
  };
  std::deque<TimedKey> keys_;  // come from the device, not yet handed on
  double lastKeySeconds_ = 0;
  double lastActivity_ = 0;  // the last key, or the last change of the screen shown
  Screen shown_;
  bool haveShown_ = false;
  bool blinking_ = false;  // the screen shown has blinking cells the console must animate
  double blinkEpoch_ = 0;
};

// Sign place (blank or "-"), shortest decimal form (formatNumberBare), one blank: 57
// gives " 57 ".
std::string formatNumber(double n);

}  // namespace quarvento
