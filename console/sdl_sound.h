#pragma once
// Sound through the computer's audio device: square waves with short ramps, queued to SDL
// audio (the audio subsystem only, no window).
//
// Construct one in main and hand it to the Console:
//     SdlSound sound;                    // returns at once; the device opens on its own thread
//     Console console(terminal, sound);
// Without a usable audio device it stays silent but keeps time, so the program runs the
// same (a foreground tune still takes as long). SDL_AUDIODRIVER chooses the driver as
// usual; "disk" writes the stream to SDL_DISKAUDIOFILE, one channel of 32-bit floats at
// kSampleRate. Nothing is ever written to the terminal, whatever the audio libraries think.

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "console/device.h"

namespace quarvento {

// The notes one after another as one channel of samples in [-1, 1].
std::vector<float> renderNotes(const std::vector<Note>& notes, int sampleRate);

class SdlSound : public SoundOutput {
 public:
  static constexpr int kSampleRate = 44100;

  SdlSound();
  ~SdlSound() override;
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  void queueNotes(const std::vector<Note>& notes) override;
  double queuedSeconds() override;
  // Whether sound reaches a device; waits (up to ten seconds) for the device to open.
  bool audible();

 private:
  struct Opening;

  // Runs on its own thread: opening can take a while, or hang in a broken driver.
  static void openDevice(const std::shared_ptr<Opening>& opening);
  // Takes over the device once its thread has opened it (or failed), waiting at most `wait`.
  void settle(std::chrono::milliseconds wait);
  double deviceQueuedSeconds() const;
  void noticeLostDevice();
  // Silence keeps the program's timing: it ends when the sound would have ended.
  void keepSilentFor(double seconds);
  double silentSeconds() const;

  std::shared_ptr<Opening> opening_;  // shared with the opening thread
  std::thread opener_;
  bool settled_ = false;
  bool openWaitSpent_ = false;  // the first sound has waited for the opening once
  std::uint32_t device_ = 0;                           // 0 while silent
  double bufferSeconds_ = 0;                           // taken from the queue but not yet heard
  std::chrono::steady_clock::time_point silentEnd_{};  // when the silent sound would end
};

}  // namespace quarvento
