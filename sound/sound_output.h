#pragma once
// What sounds: notes on voices, and the output that plays them.

#include <vector>

namespace quarvento {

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
  // Speech made elsewhere: samples in [-1, 1] at `sampleRate` a second, mixed over the
  // voices, behind any speech still sounding. Nothing, for an output that cannot play them.
  virtual void queueSamples(const std::vector<float>& samples, int sampleRate) {
    (void)samples;
    (void)sampleRate;
  }
  // Sounds are likely soon: what the first one needs may be made ready meanwhile, without
  // opening a device or waiting. Nothing, for an output always ready.
  virtual void prepare() {}
};

}  // namespace quarvento
