#pragma once
// Notes in, sound frames out: the synthesis behind every audio output, free of any audio
// library so that whatever pulls frames (an audio callback, a silent clock, a test) gets
// the same samples.
//
// One thread queues notes (the producer), one thread at a time pulls frames (the
// consumer); they share only atomic counters and fixed rings of notes, so memory stays a
// few kilobytes whatever is queued and neither side ever waits for the other:
//     NoteSequencer sequencer(44100);
//     sequencer.queue(Voice::music, notes);        // producer
//     sequencer.render(buffer, frames);            // consumer, e.g. from the audio callback
// Samples are one channel of floats in [-1, 1]: square waves, band-limited, with short
// ramps at both ends of every tone.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/sound_output.h"

namespace quarvento {

class NoteSequencer {
 public:
  // Notes waiting on one voice; a tune has a few hundred at most.
  static constexpr std::size_t kQueueCapacity = 1024;

  explicit NoteSequencer(int sampleRate);
  NoteSequencer(const NoteSequencer&) = delete;
  NoteSequencer& operator=(const NoteSequencer&) = delete;

  // Producer. Queues the notes behind what the voice still holds; gives how many fit
  // (the rest wait for the consumer to make room).
  std::size_t queue(Voice voice, const std::vector<Note>& notes);
  // Producer. Everything the voice holds is dropped at the consumer's next pull, a note
  // sounding then fading out in a few milliseconds; then queues the notes.
  std::size_t replace(Voice voice, const std::vector<Note>& notes);

  // Producer. Samples made elsewhere (a speech synthesiser's, at sampleRate()) mixed over
  // the voices as they come; gives how many fit, the rest waiting for room as notes do.
  std::size_t queueSamples(const float* samples, std::size_t count);
  // Any thread. Samples still to be pulled.
  std::int64_t queuedSamples() const;

  // Any thread. Frames still to be pulled on the voice, and on all voices (samples too).
  std::int64_t queuedFrames(Voice voice) const;
  std::int64_t queuedFrames() const;
  double queuedSeconds(Voice voice) const;

  // Consumer. Writes the next frames, the voices mixed; silence where nothing is queued.
  void render(float* out, std::size_t frames);

  int sampleRate() const { return sampleRate_; }

 private:
  struct Entry {
    double frequencyHz = 0;
    std::int64_t soundFrames = 0;
    std::int64_t frames = 0;
    std::int64_t endFrame = 0;  // where it ends on the voice's timeline
  };

  // A note cut short, fading out under what follows it.
  struct Tail {
    double frequencyHz = 0;
    double phase = 0;
    double level = 0;
    std::int64_t framesLeft = 0;
  };

  struct VoiceQueue {
    std::array<Entry, kQueueCapacity> entries;
    // The timeline counts the frames of every note ever queued on the voice, in order.
    std::atomic<std::uint64_t> written{0};  // notes queued (producer)
    std::atomic<std::uint64_t> read{0};     // notes finished or dropped (consumer)
    std::atomic<std::uint64_t> dropBefore{0};  // notes below this are dropped (producer)
    std::atomic<std::int64_t> queuedEnd{0};  // timeline end of the last queued note (producer)
    std::atomic<std::int64_t> droppedEnd{0};  // timeline up to which all was dropped (producer)
    std::atomic<std::int64_t> pulled{0};  // timeline position reached (consumer)
    double queuedEndMs = 0;  // the producer's exact sum, so that rounding never drifts
    // Consumer only.
    std::int64_t position = 0;  // frames into entries[read]
    double phase = 0;
    Tail tail;
  };

  std::size_t push(VoiceQueue& voice, const std::vector<Note>& notes);
  void dropRequested(VoiceQueue& voice);
  void renderVoice(VoiceQueue& voice, float* out, std::size_t frames);
  void renderTail(Tail& tail, float* out, std::size_t frames) const;
  VoiceQueue& queueOf(Voice voice) { return voices_[static_cast<std::size_t>(voice)]; }
  const VoiceQueue& queueOf(Voice voice) const {
    return voices_[static_cast<std::size_t>(voice)];
  }

  void renderSamples(float* out, std::size_t frames);

  int sampleRate_;
  std::int64_t rampFrames_;
  std::array<VoiceQueue, kVoiceCount> voices_;
  // Ten seconds of samples, a long phrase spoken slowly; a ring as the notes' are. Made by
  // the producer at the first samples queued, so a program that never speaks never holds
  // its 1.7 MB; the consumer reads it only after the release of samplesWritten_.
  static constexpr std::size_t kSampleCapacity = 10 * 44100;
  std::vector<float> samples_;
  std::atomic<std::uint64_t> samplesWritten_{0};  // producer
  std::atomic<std::uint64_t> samplesRead_{0};     // consumer
};

}  // namespace quarvento
