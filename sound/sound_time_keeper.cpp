/*
 * Keeps queued sound moving through time whether or not an audio output is pulling it. While an
 * output pulls, its buffers set the pace; once it stalls or stops, keepTime renders the elapsed
 * frames into a scratch buffer and discards them. Both record in accountedUntil_ how far time has
 * been spent, so either can take over without spending a stretch twice. Callers pass `now` in
 * seconds, and it must come from one clock throughout.
 */
#include "sound/sound_time_keeper.h"

#include <algorithm>
#include <cstdint>

namespace quarvento {
namespace {

constexpr std::size_t kScratchFrames = 1024;

}  // namespace

SoundTimeKeeper::SoundTimeKeeper(int sampleRate, double stalledAfterSeconds)
    : sequencer_(std::make_unique<NoteSequencer>(sampleRate)),
      stalledAfterSeconds_(stalledAfterSeconds),
      scratch_(kScratchFrames) {}

// Only minutes of music queued in the background fill the queue: the rest waits for room,
// which the consumer makes as it pulls.
std::size_t SoundTimeKeeper::queueNotes(Voice voice, const std::vector<Note>& notes, Queueing how, double now,
                                        const std::function<void()>& waitForRoom) {
  // Has to precede the queueing, because it acts only while nothing is queued.
  markStart(now);
  std::size_t queued = how == Queueing::replacing ? sequencer_->replace(voice, notes) : sequencer_->queue(voice, notes);
  while (queued < notes.size() && waitForRoom) {
    waitForRoom();
    // Later rounds queue even when replacing: another replace would drop the part just queued.
    // Without a waitForRoom the rest stays out, and the count returned tells how much went in.
    queued += sequencer_->queue(voice, std::vector<Note>(notes.begin() + static_cast<std::ptrdiff_t>(queued), notes.end()));
  }
  return queued;
}

std::size_t SoundTimeKeeper::queueSamples(const float* samples, std::size_t count, double now,
                                          const std::function<void()>& waitForRoom) {
  markStart(now);
  std::size_t queued = sequencer_->queueSamples(samples, count);
  while (queued < count && waitForRoom) {
    waitForRoom();
    queued += sequencer_->queueSamples(samples + queued, count - queued);
  }
  return queued;
}

void SoundTimeKeeper::markStart(double now) {
  if (sequencer_->queuedFrames() == 0) startedAt_.store(now, std::memory_order_release);
}

void SoundTimeKeeper::pull(float* out, std::size_t frames, double now) {
  // After a stall, what should already have sounded is discarded first, so the output joins at the
  // present moment. During the starting grace keepTime does nothing, and the first pull begins
  // with the first note.
  if (!outputKeepsTime(now)) keepTime(now);
  sequencer_->render(out, frames);
  double seconds = static_cast<double>(frames) / sequencer_->sampleRate();
  lastPullAt_.store(now, std::memory_order_relaxed);
  lastPullSeconds_.store(seconds, std::memory_order_relaxed);
  // The buffer covers the time ahead: 441 frames at 44100 Hz pulled at 10.0 account for time until
  // 10.01, where the silent clock would resume.
  accountedUntil_.store(now + seconds, std::memory_order_relaxed);
  starting_.store(false, std::memory_order_relaxed);
  pulling_.store(true, std::memory_order_release);
}

void SoundTimeKeeper::keepTime(double now) {
  if (sequencer_->queuedFrames() == 0 || outputKeepsTime(now) || outputStartingAt(now)) return;
  double from = silentClockFrom();
  double rate = sequencer_->sampleRate();
  auto frames = static_cast<std::int64_t>((now - from) * rate);
  if (frames <= 0) return;
  // Advances by whole frames, not to `now`, so fractions are not lost: 1 ms at 44100 Hz is 44.1
  // frames, of which 44 are spent and 0.1 waits for the next call.
  accountedUntil_.store(from + static_cast<double>(frames) / rate, std::memory_order_relaxed);
  while (frames > 0 && sequencer_->queuedFrames() > 0) {
    std::size_t step = std::min<std::size_t>(scratch_.size(), static_cast<std::size_t>(frames));
    sequencer_->render(scratch_.data(), step);
    frames -= static_cast<std::int64_t>(step);
  }
}

void SoundTimeKeeper::outputStarting(double now) {
  // A repeated call must not renew startingSince_, or an output that never starts would hold the
  // silent clock back for good.
  if (outputKeepsTime(now) || starting_.load(std::memory_order_relaxed)) return;
  startingSince_.store(now, std::memory_order_relaxed);
  starting_.store(true, std::memory_order_release);
}

void SoundTimeKeeper::outputStopped(double now, bool startingAgain) {
  pulling_.store(false, std::memory_order_relaxed);
  startingSince_.store(now, std::memory_order_relaxed);
  starting_.store(startingAgain, std::memory_order_release);
}

// Frames are pulled a buffer at a time; between pulls the audio plays on, so the time since
// the last pull is already spent, up to a buffer (the audio pulls again by then). Where the
// silent clock keeps time, everything since it last stood is spent: it pulls that next.
double SoundTimeKeeper::queuedSeconds(Voice voice, double now) const {
  double seconds = sequencer_->queuedSeconds(voice);
  if (seconds <= 0) return 0;
  double spent = 0;
  if (outputKeepsTime(now)) {
    double sincePull = now - lastPullAt_.load(std::memory_order_relaxed);
    double buffer = lastPullSeconds_.load(std::memory_order_relaxed);
    if (sincePull > 0 && sincePull < 2 * buffer) spent = std::min(sincePull, buffer);
  } else if (!outputStartingAt(now)) {
    // While an output is starting, nothing is spent: the notes wait for its first pull.
    spent = std::max(0.0, now - silentClockFrom());
  }
  return std::max(0.0, seconds - spent);
}

// Whatever was queued goes with the old sequencer. No other thread may be using it during the
// exchange.
void SoundTimeKeeper::changeSampleRate(int sampleRate) {
  sequencer_ = std::make_unique<NoteSequencer>(sampleRate);
}

bool SoundTimeKeeper::outputKeepsTime(double now) const {
  return pulling_.load(std::memory_order_acquire) &&
         now - lastPullAt_.load(std::memory_order_relaxed) < stalledAfterSeconds_;
}

bool SoundTimeKeeper::outputStartingAt(double now) const {
  return starting_.load(std::memory_order_acquire) &&
         now - startingSince_.load(std::memory_order_relaxed) < kStartingGraceSeconds;
}

double SoundTimeKeeper::silentClockFrom() const {
  // The later time wins. Notes queued at 50 after a silence accounted until 10 start at 50, so
  // those 40 seconds do not swallow them; if a pulled buffer still runs until 50.01, they start
  // there.
  return std::max(accountedUntil_.load(std::memory_order_relaxed), startedAt_.load(std::memory_order_acquire));
}

}  // namespace quarvento
