#include "sound/note_sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <thread>
#include <vector>

#include "tests/sound/sample_rate.h"

namespace quarvento {
namespace {

using testing::kRate;

std::size_t framesOf(double ms) { return static_cast<std::size_t>(std::llround(ms * kRate / 1000)); }

// Pulls `frames` frames, `chunk` at a time, as an audio callback would.
std::vector<float> pull(NoteSequencer& sequencer, std::size_t frames, std::size_t chunk = 512) {
  std::vector<float> out(frames);
  for (std::size_t done = 0; done < frames; done += chunk)
    sequencer.render(out.data() + done, std::min(chunk, frames - done));
  return out;
}

float peak(const std::vector<float>& samples, double fromMs, double toMs) {
  float most = 0;
  for (std::size_t i = framesOf(fromMs); i < framesOf(toMs); ++i)
    most = std::max(most, std::fabs(samples[i]));
  return most;
}

float largestStep(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  float largest = 0;
  for (std::size_t i = from + 1; i < to; ++i)
    largest = std::max(largest, std::fabs(samples[i] - samples[i - 1]));
  return largest;
}

const std::vector<Note> kThreeNotes = {{.frequencyHz = 440, .soundMs = 100, .silenceMs = 50},
                                       {.frequencyHz = 0, .soundMs = 0, .silenceMs = 100},
                                       {.frequencyHz = 7040, .soundMs = 20, .silenceMs = 0}};

TEST(NoteSequencer, NotesComeOutInTimeAndStartAndEndWithoutAClick) {
  NoteSequencer sequencer(kRate);
  ASSERT_EQ(sequencer.queue(Voice::music, kThreeNotes), 3u);
  EXPECT_EQ(sequencer.queuedFrames(Voice::music), static_cast<std::int64_t>(framesOf(270)));
  std::vector<float> samples = pull(sequencer, framesOf(300));
  EXPECT_EQ(sequencer.queuedFrames(), 0);

  EXPECT_GT(peak(samples, 10, 90), 0.2f);
  EXPECT_EQ(peak(samples, 100, 250), 0.0f);
  EXPECT_GT(peak(samples, 255, 265), 0.15f);
  EXPECT_EQ(peak(samples, 270, 300), 0.0f);  // silence once the queue is empty
  // Ramps: the first and last samples of each tone are near silence, and no step is large.
  for (double edgeMs : {0.0, 99.98, 250.0, 269.98})
    EXPECT_LT(std::fabs(samples[framesOf(edgeMs)]), 0.01f) << edgeMs;
  EXPECT_LE(largestStep(samples, 0, framesOf(100)), 0.5f + 1e-6f);  // one square edge
  EXPECT_LT(std::fabs(samples[1] - samples[0]), 0.01f);
}

TEST(NoteSequencer, TheFramesAreTheSameHoweverTheyArePulled) {
  NoteSequencer byOne(kRate), byBuffer(kRate);
  byOne.queue(Voice::music, kThreeNotes);
  byBuffer.queue(Voice::music, kThreeNotes);
  EXPECT_EQ(pull(byOne, framesOf(280), 1), pull(byBuffer, framesOf(280), 441));
}

// Queued time is counted in frames, so many short notes never drift from their sum.
TEST(NoteSequencer, QueuedTimeIsWhatIsLeftToPull) {
  NoteSequencer sequencer(kRate);
  std::vector<Note> thirds(300, Note{.frequencyHz = 523.25, .soundMs = 291.67, .silenceMs = 41.67});
  sequencer.queue(Voice::music, thirds);
  double total = 300 * (291.67 + 41.67) / 1000;
  EXPECT_NEAR(sequencer.queuedSeconds(Voice::music), total, 1.0 / kRate);
  pull(sequencer, kRate);
  EXPECT_NEAR(sequencer.queuedSeconds(Voice::music), total - 1, 1.0 / kRate);
  EXPECT_EQ(sequencer.queuedSeconds(Voice::beep), 0);
}

// The key voice sounds from the very next frame pulled, the music going on under it.
TEST(NoteSequencer, KeyFeedbackIsMixedOverTheMusicAtOnce) {
  const std::vector<Note> music = {{.frequencyHz = 261.63, .soundMs = 2000, .silenceMs = 0}};
  const Note beep{.frequencyHz = 800, .soundMs = 50, .silenceMs = 0};
  NoteSequencer mixed(kRate), musicAlone(kRate), beepAlone(kRate);
  mixed.queue(Voice::music, music);
  musicAlone.queue(Voice::music, music);
  pull(mixed, 10000);
  pull(musicAlone, 10000);

  mixed.queue(Voice::beep, {beep});
  beepAlone.queue(Voice::beep, {beep});
  EXPECT_NEAR(mixed.queuedSeconds(Voice::beep), 0.05, 1.0 / kRate);
  std::vector<float> both = pull(mixed, framesOf(100));
  std::vector<float> under = pull(musicAlone, framesOf(100));
  std::vector<float> over = pull(beepAlone, framesOf(100));
  for (std::size_t i = 0; i < both.size(); ++i)
    ASSERT_NEAR(both[i], under[i] + over[i], 1e-6f) << i;
  EXPECT_GT(peak(over, 3, 47), 0.2f);
  EXPECT_NEAR(mixed.queuedSeconds(Voice::music), 2 - 10000.0 / kRate - 0.1, 1.0 / kRate);
}

// A replaced voice drops everything it held: the sounding note fades out within a few
// milliseconds under the new notes, which start at once.
TEST(NoteSequencer, ReplacingDropsWhatTheVoiceHeldWithoutAClick) {
  const std::vector<Note> oldTune(40, Note{.frequencyHz = 440, .soundMs = 400, .silenceMs = 100});
  const std::vector<Note> newTune = {{.frequencyHz = 659.26, .soundMs = 300, .silenceMs = 0}};
  NoteSequencer sequencer(kRate), newAlone(kRate);
  sequencer.queue(Voice::music, oldTune);
  pull(sequencer, framesOf(1200));  // in the middle of the third note

  ASSERT_EQ(sequencer.replace(Voice::music, newTune), 1u);
  newAlone.queue(Voice::music, newTune);
  EXPECT_NEAR(sequencer.queuedSeconds(Voice::music), 0.3, 1.0 / kRate);  // before any pull
  std::vector<float> after = pull(sequencer, framesOf(400));
  std::vector<float> expected = pull(newAlone, framesOf(400));

  EXPECT_GT(peak(after, 0, 1), 0.1f);  // the old note was loud when cut
  for (std::size_t i = framesOf(3.1); i < after.size(); ++i)
    ASSERT_NEAR(after[i], expected[i], 1e-6f) << i;  // then only the new tune
  EXPECT_LE(largestStep(after, 0, framesOf(3.1)), 0.5f + 1e-6f);
  EXPECT_EQ(sequencer.queuedFrames(), 0);
}

TEST(NoteSequencer, AFullQueueTakesWhatFitsAndMoreOnceNotesHavePlayed) {
  NoteSequencer sequencer(kRate);
  std::vector<Note> many(NoteSequencer::kQueueCapacity + 10,
                         Note{.frequencyHz = 440, .soundMs = 1, .silenceMs = 0});
  EXPECT_EQ(sequencer.queue(Voice::music, many), NoteSequencer::kQueueCapacity);
  EXPECT_EQ(sequencer.queue(Voice::music, {many[0]}), 0u);
  pull(sequencer, framesOf(5.5));
  EXPECT_EQ(sequencer.queue(Voice::music, many), 5u);
}

// A note no music string gives (longer than a minute, or not a number) still plays,
// as a minute at most or as silence.
TEST(NoteSequencer, UnplayableNotesAreCutToWhatCanPlay) {
  NoteSequencer sequencer(1000);
  sequencer.queue(Voice::music, {{.frequencyHz = 1046.5, .soundMs = 1.8e20, .silenceMs = 1e20},
                                 {.frequencyHz = NAN, .soundMs = NAN, .silenceMs = 10}});
  EXPECT_NEAR(sequencer.queuedSeconds(Voice::music), kLongestNoteMs / 1000 + 0.01, 1e-9);
}

std::size_t loudFrames(const std::vector<float>& frames) {
  return static_cast<std::size_t>(
      std::count_if(frames.begin(), frames.end(), [](float f) { return std::fabs(f) > 1e-4f; }));
}

// The two sides on two threads, as the program and the audio callback: every note queued
// is pulled once, whatever the interleaving (the ThreadSanitizer build checks the sharing).
TEST(NoteSequencer, AProducerAndAConsumerOnTwoThreads) {
  constexpr int kBatches = 300;
  const std::vector<Note> batch(10, Note{.frequencyHz = 880, .soundMs = 2, .silenceMs = 1});
  NoteSequencer reference(kRate);
  std::size_t expectedLoud = 0;
  for (int i = 0; i < kBatches; ++i) {
    reference.queue(Voice::music, batch);
    expectedLoud += loudFrames(pull(reference, framesOf(30)));
  }

  NoteSequencer sequencer(kRate);
  std::atomic<bool> allQueued{false};
  std::size_t pulledLoud = 0;
  std::thread consumer([&] {
    std::vector<float> frames(97);
    while (!allQueued.load() || sequencer.queuedFrames() > 0) {
      sequencer.render(frames.data(), frames.size());
      pulledLoud += loudFrames(frames);
    }
  });
  for (int i = 0; i < kBatches; ++i) {
    std::size_t queued = 0;
    while (queued < batch.size()) {
      queued += sequencer.queue(
          Voice::music, std::vector<Note>(batch.begin() + static_cast<long>(queued), batch.end()));
      std::this_thread::yield();
    }
  }
  allQueued.store(true);
  consumer.join();
  EXPECT_EQ(pulledLoud, expectedLoud);
  EXPECT_GT(expectedLoud, static_cast<std::size_t>(kBatches) * 10 * framesOf(1.5));
}

}  // namespace
}  // namespace quarvento
