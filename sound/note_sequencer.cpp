/*
 * Turns notes into frame counts on the producer's side and into square-wave samples on the
 * consumer's. push fills ring slots and then publishes them through `written`; render takes them
 * up and hands slots back through `read`. Those release stores, paired with acquire loads on the
 * other side, are what make the plain ring entries readable across threads. A replacement is only
 * requested by the producer: the consumer carries it out at the start of its next render.
 */
#include "sound/note_sequencer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quarvento {

namespace {

constexpr float kAmplitude = 0.25f;  // per voice: all of them together never clip
constexpr double kRampMs = 3;

// Band-limited step (polyBLEP): rounds the square's edges so that high notes do not alias.
double stepCorrection(double phase, double step) {
  if (phase < step) {
    double t = phase / step;
    return t + t - t * t - 1;
  }
  // Just before the edge the correction climbs from 0 to 1, just after it from -1 to 0, so the
  // wave crosses zero at the edge. With a step of 0.1, phase 0.95 gives 0.25 and a wave of -0.75;
  // phase 0.05 gives -0.25 and a wave of 0.75.
  if (phase > 1 - step) {
    double t = (phase - 1) / step;
    return t * t + t + t + 1;
  }
  return 0;
}

double squareWave(double phase, double step) {
  double halfPhase = phase < 0.5 ? phase + 0.5 : phase - 0.5;  // where the falling edge is
  return (phase < 0.5 ? 1.0 : -1.0) + stepCorrection(phase, step) -
         stepCorrection(halfPhase, step);
}

// Rises from 0 to 1 over the ramp, smoothly at both ends.
double rampLevel(std::int64_t frame, std::int64_t rampFrames) {
  if (frame >= rampFrames) return 1;
  return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(frame) /
                              static_cast<double>(rampFrames));
}

// How loud a tone of `soundFrames` is at `frame`: ramps up at its start, down at its end.
double envelope(std::int64_t frame, std::int64_t soundFrames, std::int64_t rampFrames) {
  // A short tone gets shorter ramps so that the two never overlap: 100 frames with a ramp of 132
  // use 50 at each end. A tone of one frame has no room for a ramp and sounds at full level.
  std::int64_t ramp = std::min(rampFrames, soundFrames / 2);
  if (ramp == 0) return 1;
  return rampLevel(std::min(frame, soundFrames - 1 - frame), ramp);
}

// One subtraction is enough because push turns any frequency at or above half the sample rate into
// a rest, which keeps the step below 0.5.
void advance(double& phase, double step) {
  phase += step;
  if (phase >= 1) phase -= 1;
}

double playableMs(double ms, double longest) {
  return std::isfinite(ms) ? std::clamp(ms, 0.0, longest) : 0;
}

}  // namespace

NoteSequencer::NoteSequencer(int sampleRate)
    : sampleRate_(sampleRate),
      rampFrames_(std::max<std::int64_t>(1, std::llround(kRampMs * sampleRate / 1000))) {}

std::size_t NoteSequencer::queue(Voice voice, const std::vector<Note>& notes) {
  return push(queueOf(voice), notes);
}

std::size_t NoteSequencer::replace(Voice voice, const std::vector<Note>& notes) {
  VoiceQueue& v = queueOf(voice);
  // Moving droppedEnd lets queuedFrames stop counting the old notes at once, though they keep
  // their slots until the consumer's next pull. Until then push may find less room than the voice
  // seems to have.
  v.droppedEnd.store(v.queuedEnd.load(std::memory_order_relaxed), std::memory_order_relaxed);
  v.dropBefore.store(v.written.load(std::memory_order_relaxed), std::memory_order_release);
  return push(v, notes);
}

std::size_t NoteSequencer::push(VoiceQueue& v, const std::vector<Note>& notes) {
  std::uint64_t written = v.written.load(std::memory_order_relaxed);
  std::uint64_t read = v.read.load(std::memory_order_acquire);
  std::int64_t start = v.queuedEnd.load(std::memory_order_relaxed);
  std::size_t count = 0;
  for (const Note& note : notes) {
    // Checked before queuedEndMs grows, so a refused note leaves no gap in the timeline and can be
    // offered again. An outdated `read` can only make the room look smaller.
    if (written - read >= kQueueCapacity) break;
    // Notes longer than any music string gives are cut to that length; nonsense is silence.
    double soundMs = playableMs(note.soundMs, kLongestNoteMs);
    double silenceMs = playableMs(note.silenceMs, kLongestNoteMs - soundMs);
    bool audible = std::isfinite(note.frequencyHz) && note.frequencyHz > 0 &&
                   note.frequencyHz < sampleRate_ / 2.0;
    v.queuedEndMs += soundMs + silenceMs;
    // Rounding the running sum, not each note, keeps the error under a frame. At 44100 Hz, notes
    // of 1.01 ms (44.541 frames) end at 45, 89 and 134, so they last 45, 44 and 45 frames.
    std::int64_t end = std::llround(v.queuedEndMs * sampleRate_ / 1000);
    std::int64_t frames = std::max<std::int64_t>(0, end - start);
    // The sound is capped at the note's frames because it is rounded by itself: the second of
    // those 1.01 ms notes, without silence, would round to 45 frames but has only 44.
    v.entries[written % kQueueCapacity] = Entry{
        .frequencyHz = audible ? note.frequencyHz : 0,
        .soundFrames = std::min<std::int64_t>(frames, std::llround(soundMs * sampleRate_ / 1000)),
        .frames = frames,
        .endFrame = start + frames,
    };
    start += frames;
    ++written;
    ++count;
  }
  v.queuedEnd.store(start, std::memory_order_relaxed);
  v.written.store(written, std::memory_order_release);
  return count;
}

std::int64_t NoteSequencer::queuedFrames(Voice voice) const {
  const VoiceQueue& v = queueOf(voice);
  // Whichever is further along counts: the consumer's progress, or the end of a drop it may not
  // have seen yet. The counters are not read as one snapshot, so the result is held at 0 or above.
  std::int64_t done = std::max(v.pulled.load(std::memory_order_acquire),
                               v.droppedEnd.load(std::memory_order_relaxed));
  return std::max<std::int64_t>(0, v.queuedEnd.load(std::memory_order_relaxed) - done);
}

std::size_t NoteSequencer::queueSamples(const float* samples, std::size_t count) {
  std::uint64_t written = samplesWritten_.load(std::memory_order_relaxed);
  std::uint64_t read = samplesRead_.load(std::memory_order_acquire);
  std::size_t room = kSampleCapacity - static_cast<std::size_t>(written - read);
  std::size_t taken = std::min(room, count);
  if (taken > 0 && samples_.empty()) samples_.resize(kSampleCapacity);
  for (std::size_t i = 0; i < taken; ++i) samples_[(written + i) % kSampleCapacity] = samples[i];
  samplesWritten_.store(written + taken, std::memory_order_release);
  return taken;
}

std::int64_t NoteSequencer::queuedSamples() const {
  return static_cast<std::int64_t>(samplesWritten_.load(std::memory_order_acquire) -
                                   samplesRead_.load(std::memory_order_acquire));
}

void NoteSequencer::renderSamples(float* out, std::size_t frames) {
  std::uint64_t read = samplesRead_.load(std::memory_order_relaxed);
  std::uint64_t written = samplesWritten_.load(std::memory_order_acquire);
  std::size_t taken = std::min<std::size_t>(frames, static_cast<std::size_t>(written - read));
  for (std::size_t i = 0; i < taken; ++i) out[i] += samples_[(read + i) % kSampleCapacity];
  samplesRead_.store(read + taken, std::memory_order_release);
}

// A sum over voices that sound together, so it tells whether anything is left, not how long it
// lasts: two voices of 100 frames give 200.
std::int64_t NoteSequencer::queuedFrames() const {
  std::int64_t frames = queuedSamples();
  for (int voice = 0; voice < kVoiceCount; ++voice)
    frames += queuedFrames(static_cast<Voice>(voice));
  return frames;
}

double NoteSequencer::queuedSeconds(Voice voice) const {
  return static_cast<double>(queuedFrames(voice)) / sampleRate_;
}

void NoteSequencer::render(float* out, std::size_t frames) {
  std::fill(out, out + frames, 0.0f);
  for (VoiceQueue& voice : voices_) {
    // Drops come first, or a replaced note would sound for another buffer. The tail and the new
    // notes then add into the same frames, which is why the buffer is cleared beforehand.
    dropRequested(voice);
    renderTail(voice.tail, out, frames);
    renderVoice(voice, out, frames);
  }
  renderSamples(out, frames);
}

void NoteSequencer::dropRequested(VoiceQueue& v) {
  std::uint64_t dropBefore = v.dropBefore.load(std::memory_order_acquire);
  std::uint64_t read = v.read.load(std::memory_order_relaxed);
  // A request is never reset; it lapses once `read` has passed it. Beyond this check dropBefore is
  // above `read`, so the entry at `read` and the last dropped one are both filled.
  if (dropBefore <= read) return;
  const Entry& current = v.entries[read % kQueueCapacity];
  // The tail takes over the phase and level reached, so the wave goes on without a jump. A rest,
  // or the silence after a tone, needs none.
  if (current.frequencyHz > 0 && v.position < current.soundFrames)
    v.tail = Tail{.frequencyHz = current.frequencyHz,
                  .phase = v.phase,
                  .level = envelope(v.position, current.soundFrames, rampFrames_),
                  .framesLeft = rampFrames_};
  // Read before `read` is released, since the producer may then overwrite the slot.
  std::int64_t droppedEnd = v.entries[(dropBefore - 1) % kQueueCapacity].endFrame;
  v.position = 0;
  v.phase = 0;
  v.read.store(dropBefore, std::memory_order_release);
  v.pulled.store(droppedEnd, std::memory_order_release);
}

void NoteSequencer::renderTail(Tail& tail, float* out, std::size_t frames) const {
  double step = tail.frequencyHz / sampleRate_;
  for (std::size_t i = 0; i < frames && tail.framesLeft > 0; ++i) {
    // Counted down first, so the last frame of the fade lands on level 0.
    --tail.framesLeft;
    double level = tail.level * rampLevel(tail.framesLeft, rampFrames_);
    out[i] += kAmplitude * static_cast<float>(level * squareWave(tail.phase, step));
    advance(tail.phase, step);
  }
}

void NoteSequencer::renderVoice(VoiceQueue& v, float* out, std::size_t frames) {
  std::uint64_t read = v.read.load(std::memory_order_relaxed);
  std::uint64_t written = v.written.load(std::memory_order_acquire);
  std::int64_t pulled = v.pulled.load(std::memory_order_relaxed);
  std::size_t done = 0;
  // One buffer may span several notes: with 600 frames left of one and a buffer of 1024, the next
  // gets 424. A note of 0 frames takes nothing and is stepped over, so it cannot stall the loop.
  while (done < frames && read < written) {
    const Entry& entry = v.entries[read % kQueueCapacity];
    std::int64_t take =
        std::min<std::int64_t>(entry.frames - v.position, static_cast<std::int64_t>(frames - done));
    if (entry.frequencyHz > 0) {
      double step = entry.frequencyHz / sampleRate_;
      // In the silence after the tone this lies at or before the position, and the loop adds
      // nothing.
      std::int64_t soundEnd = std::min(v.position + take, entry.soundFrames);
      for (std::int64_t frame = v.position; frame < soundEnd; ++frame) {
        double level = envelope(frame, entry.soundFrames, rampFrames_);
        out[done + static_cast<std::size_t>(frame - v.position)] +=
            kAmplitude * static_cast<float>(level * squareWave(v.phase, step));
        advance(v.phase, step);
      }
    }
    v.position += take;
    done += static_cast<std::size_t>(take);
    pulled += take;
    if (v.position >= entry.frames) {
      ++read;
      v.position = 0;
      v.phase = 0;
    }
  }
  v.read.store(read, std::memory_order_release);
  v.pulled.store(pulled, std::memory_order_release);
}

}  // namespace quarvento
