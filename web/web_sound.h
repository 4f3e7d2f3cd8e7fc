#pragma once
// Sound in the browser: the note sequencer's frames, pulled by sound.js into the page's
// audio (Quarvento.sound) while the program waits in the device.
//
// The page may play sound only after the pupil's first key, and sound.js lets the audio
// rest after a second of silence; whenever nothing pulls the frames (still locked, at
// rest, no audio in this browser) a silent clock pulls them as the time goes by, so a
// foreground tune takes as long with sound as without. Everything runs on the page's one
// thread: the pulls come while the program is suspended in a wait.

#include <cstdint>
#include <vector>

#include "console/device.h"
#include "sound/sound_time_keeper.h"

namespace quarvento {

class WebSound : public SoundOutput {
 public:
  // As on the desktop, so that the browser plays the very same frames; the page asks its
  // audio for this rate.
  static constexpr int kSampleRate = 44100;

  WebSound();
  ~WebSound() override;
  WebSound(const WebSound&) = delete;
  WebSound& operator=(const WebSound&) = delete;

  void queueNotes(Voice voice, const std::vector<Note>& notes) override;
  void replaceNotes(Voice voice, const std::vector<Note>& notes) override;
  double queuedSeconds(Voice voice) override;
  // Queues (music) or replaces (the other voices) without ever waiting for room, for calls
  // from the page, which come while the program is suspended; false when not all fitted.
  bool offerNotes(Voice voice, const std::vector<Note>& notes);

  // From sound.js. The audio pulls the next frames at `sampleRate`; gives the frames still
  // queued after them.
  std::int64_t pullFrames(float* out, int frames, int sampleRate, double nowSeconds);
  // The audio stopped pulling (suspended or gone); it may be starting again already.
  void audioStopped(double nowSeconds, bool startingAgain);

  // The only one, for the page's calls.
  static WebSound* instance() { return instance_; }

 private:
  std::size_t queue(Voice voice, const std::vector<Note>& notes, Queueing how, bool waiting);
  void askForAudio(double nowSeconds);

  static WebSound* instance_;

  SoundTimeKeeper keeper_;
};

}  // namespace quarvento
