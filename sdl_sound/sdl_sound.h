#pragma once
// Sound through the computer's audio device: the note sequencer's frames, pulled by SDL
// audio's callback (the audio subsystem only, no window).
//
// Construct one in main and hand it to the Console:
//     SdlSound sound;                    // returns at once; nothing is opened yet
//     Console console(terminal, sound);
// The device is opened, on a thread of its own, when a note is queued, and closed again
// (SDL's audio subsystem with it) when nothing has sounded for a second: a program at rest,
// or a pupil with every sound switched off, has no audio thread waking at all. Without a
// usable audio device it stays silent but keeps time, so the program runs the same (a
// foreground tune still takes as long). SDL_AUDIODRIVER chooses the driver as usual;
// "disk" writes the stream to SDL_DISKAUDIOFILE, one channel of 32-bit floats at
// kSampleRate. Nothing is ever written to the terminal, whatever the audio libraries think.

#include <memory>
#include <thread>
#include <vector>

#include "sound/sound_output.h"

namespace quarvento {

class SdlSound : public SoundOutput {
 public:
  static constexpr int kSampleRate = 44100;
  // Frames the device asks for at a time: 10 ms, the most a key's sound waits to start.
  static constexpr int kBufferFrames = 441;

  SdlSound();
  ~SdlSound() override;
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  void queueNotes(Voice voice, const std::vector<Note>& notes) override;
  void replaceNotes(Voice voice, const std::vector<Note>& notes) override;
  double queuedSeconds(Voice voice) override;
  void queueSamples(const std::vector<float>& samples, int sampleRate) override;
  // Loads SDL on the keeper's thread, so that the first note need not wait for it.
  void prepare() override;
  // Whether sound reaches a device: opens it as a note would, waiting up to ten seconds.
  bool audible();

 private:
  struct Shared;

  // The threads: one keeps the device open while there is sound and closes it after, one
  // opens it (opening can take a while, or hang in a broken driver).
  static void keepDevice(const std::shared_ptr<Shared>& shared);
  static void openDevice(const std::shared_ptr<Shared>& shared);
  void startKeeper();
  void noticeQueued();
  void waitForRoom();
  void keepTimeBeforeQueueing(double now);

  std::shared_ptr<Shared> shared_;  // shared with the threads that open and close the device
  std::thread keeper_;              // started by the first sound
};

}  // namespace quarvento
