#pragma once
// The pace of an audio output's sound: the note sequencer's frames are pulled by the
// output's audio while it plays, and by a silent clock whenever nothing pulls them (no
// device, one still opening, a page whose audio is locked or resting), so that a tune takes
// as long heard or not and the program's waits on it end on time.
//
// Times are seconds on the output's steady clock, handed in by the output (a test hands in
// its own). One producer queues, one consumer at a time pulls (the output's audio, or the
// silent clock where the output does not keep time); queuedSeconds may be asked from any
// thread. They share only atomics, as the sequencer does. Where the silent clock keeps time,
// the producer brings it up to now before queueing (keepTime, on the one thread or under the
// consumer's lock): notes that come once the queue has run out then start when they come.
//     SoundTimeKeeper keeper(44100, kNeverStalls);
//     keeper.keepTime(now);                  // producer, while no audio pulls
//     keeper.queueNotes(Voice::music, notes, Queueing::behind, now, waitForRoom);
//     keeper.pull(buffer, frames, now);      // consumer: the audio callback
//     keeper.keepTime(now);                  // consumer: where no audio pulls
//     keeper.queuedSeconds(Voice::music, now);

#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "sound/note_sequencer.h"
#include "sound/sound_output.h"

namespace quarvento {

enum class Queueing { behind, replacing };

class SoundTimeKeeper {
 public:
  // Audio that is asked for may take this long to start pulling; meanwhile the notes wait
  // for it, and after it the silent clock takes them from where they were.
  static constexpr double kStartingGraceSeconds = 0.25;
  // How long queueing waits for room, when minutes of music fill the queue, before it tries again.
  static constexpr double kRoomWaitSeconds = 0.01;
  // For an output whose audio never stops pulling unseen (it says so when it stops).
  static constexpr double kNeverStalls = std::numeric_limits<double>::infinity();

  // An output's audio that has not pulled for `stalledAfterSeconds` has stopped without a
  // word (a device gone, a frozen page): the silent clock goes on from where it left.
  SoundTimeKeeper(int sampleRate, double stalledAfterSeconds);
  SoundTimeKeeper(const SoundTimeKeeper&) = delete;
  SoundTimeKeeper& operator=(const SoundTimeKeeper&) = delete;

  // Producer. Queues the notes behind what the voice holds, or in place of it. While the
  // queue is full, calls waitForRoom (which must let the consumer pull meanwhile) and tries
  // again; without one, gives up. Gives how many notes were queued.
  std::size_t queueNotes(Voice voice, const std::vector<Note>& notes, Queueing how, double now,
                         const std::function<void()>& waitForRoom = {});
  // Producer. Samples at sampleRate() mixed over the voices, waiting for room as notes do.
  std::size_t queueSamples(const float* samples, std::size_t count, double now,
                           const std::function<void()>& waitForRoom = {});

  // Consumer. The output's audio pulls the next frames; the silent clock, if it was keeping
  // time, first hands over where it stands.
  void pull(float* out, std::size_t frames, double now);
  // Consumer. Where the output's audio does not keep time (nor is about to start), pulls into
  // nothing the frames it would have taken up to `now`.
  void keepTime(double now);

  // The output's audio was asked for and should pull soon (a device opening, a page's audio
  // resuming); nothing when it pulls or is starting already.
  void outputStarting(double now);
  // The output's audio stopped pulling; it may be starting again already.
  void outputStopped(double now, bool startingAgain);

  // Any thread. Seconds until everything queued on the voice has sounded, as seen at `now`:
  // the time already spent since the last pull counts as played.
  double queuedSeconds(Voice voice, double now) const;

  // Only while nothing is queued and nothing pulls: frames at another rate from now on.
  void changeSampleRate(int sampleRate);
  int sampleRate() const { return sequencer_->sampleRate(); }
  std::int64_t queuedFrames() const { return sequencer_->queuedFrames(); }

 private:
  bool outputKeepsTime(double now) const;
  bool outputStartingAt(double now) const;
  double silentClockFrom() const;
  void markStart(double now);

  std::unique_ptr<NoteSequencer> sequencer_;
  double stalledAfterSeconds_;
  std::vector<float> scratch_;  // where the silent clock pulls to (consumer)

  // Notes that come onto an empty queue start when they come (producer).
  std::atomic<double> startedAt_{-std::numeric_limits<double>::infinity()};
  // The frames are accounted for up to here, by the audio or the silent clock (consumer).
  std::atomic<double> accountedUntil_{-std::numeric_limits<double>::infinity()};
  // The output's audio: whether it pulls, when it last did and how much, whether it starts.
  std::atomic<bool> pulling_{false};
  std::atomic<double> lastPullAt_{0};
  std::atomic<double> lastPullSeconds_{0};
  std::atomic<bool> starting_{false};
  std::atomic<double> startingSince_{0};
};

}  // namespace quarvento
