/*
 * Checks how SoundTimeKeeper shares the playing of queued notes between an audio output that pulls
 * frames and a silent clock that spends them when no audio does. Most tests hand play() a table of
 * steps on a fake clock; it carries out each action, then compares the frames still queued and the
 * seconds the keeper tells. The steps of a table share one keeper, so each row rests on those
 * above it. The last test calls the keeper directly, because its clock has to move while
 * queueNotes() is still waiting.
 */
#include "sound/sound_time_keeper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sound/sample_rate.h"

namespace quarvento {
namespace {

using testing::kRate;
// Each silent pull rounds down to a whole frame.
constexpr double kFrames = 3.0 / kRate;

enum class Action { queue, replace, keepTime, pull, outputStarting, outputStopping, outputRestarting, ask };

// At `at` seconds on the fake clock: the action (notes of `amount` ms, or `amount` frames
// pulled), then what is left to pull of the music and what the keeper tells of it.
struct Step {
  double at;
  Action action;
  double amount;
  // In seconds, checked against the frames of the whole queue; the tables queue music alone, so
  // the two agree.
  double left;
  // Falls below `left` when time has gone by that nobody has pulled yet: 0.5 told against 0.75
  // left at 10.5 s in the first table.
  double told;
  const char* why = "";
};

void play(SoundTimeKeeper& keeper, const std::vector<Step>& steps) {
  // A pull step can ask for no more than these 4096 frames; the tables ask for 441 at most.
  std::vector<float> buffer(4096);
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.at) + " s " + step.why);
    const std::vector<Note> notes{{.frequencyHz = 440, .soundMs = step.amount, .silenceMs = 0}};
    switch (step.action) {
      case Action::queue: keeper.queueNotes(Voice::music, notes, Queueing::behind, step.at); break;
      case Action::replace: keeper.queueNotes(Voice::music, notes, Queueing::replacing, step.at); break;
      case Action::keepTime: keeper.keepTime(step.at); break;
      case Action::pull: keeper.pull(buffer.data(), static_cast<std::size_t>(step.amount), step.at); break;
      case Action::outputStarting: keeper.outputStarting(step.at); break;
      case Action::outputStopping: keeper.outputStopped(step.at, false); break;
      case Action::outputRestarting: keeper.outputStopped(step.at, true); break;
      case Action::ask: break;
    }
    // Checked after every action, so an `ask` step, which does nothing itself, shows what the
    // passing of time alone changes.
    EXPECT_NEAR(static_cast<double>(keeper.queuedFrames()) / kRate, step.left, kFrames);
    EXPECT_NEAR(keeper.queuedSeconds(Voice::music, step.at), step.told, kFrames);
  }
}

TEST(SoundTimeKeeper, WithNoAudioTheSilentClockPullsAsTimeGoesBy) {
  SoundTimeKeeper keeper(kRate, SoundTimeKeeper::kNeverStalls);
  play(keeper, {
      {10.0, Action::queue, 1000, 1.0, 1.0},
      {10.25, Action::keepTime, 0, 0.75, 0.75},
      {10.5, Action::ask, 0, 0.75, 0.5, "the silent clock late: the time since it stood is spent"},
      {10.5, Action::keepTime, 0, 0.5, 0.5},
      {10.5, Action::replace, 300, 0.3, 0.3, "a new tune in place of the old"},
      {11.2, Action::keepTime, 0, 0, 0},
      {20.0, Action::queue, 1000, 1.0, 1.0, "after a silence"},
      {20.1, Action::keepTime, 0, 0.9, 0.9, "the notes start when they come"},
  });
}

TEST(SoundTimeKeeper, AudioThatPullsKeepsTimeAndWhatItPlaysMeanwhileCountsAsSpent) {
  // About 10 ms. At 0.205 s, 5 ms of the buffer pulled at 0.2 count as spent; at 0.215 s, 15 ms
  // have passed but only the buffer's 10 count; at 0.225 s more than two buffers have passed and
  // nothing is counted.
  constexpr double kBuffer = 441.0 / kRate;
  SoundTimeKeeper keeper(kRate, SoundTimeKeeper::kNeverStalls);
  play(keeper, {
      {0.0, Action::queue, 1000, 1.0, 1.0},
      {0.0, Action::outputStarting, 0, 1.0, 1.0},
      {0.2, Action::keepTime, 0, 1.0, 1.0, "the notes wait for audio starting"},
      {0.2, Action::pull, 441, 1 - kBuffer, 1 - kBuffer, "it starts them from their beginning"},
      {0.205, Action::ask, 0, 1 - kBuffer, 1 - kBuffer - 0.005, "half a buffer since the pull"},
      {0.215, Action::ask, 0, 1 - kBuffer, 1 - 2 * kBuffer, "a buffer at most"},
      {0.225, Action::ask, 0, 1 - kBuffer, 1 - kBuffer, "two buffers without a pull: nothing counted"},
      {5.0, Action::keepTime, 0, 1 - kBuffer, 1 - kBuffer, "audio that never stalls is left to keep time"},
      {5.0, Action::outputStopping, 0, 1 - kBuffer, 0, "stopped: the silent clock takes over"},
      {5.5, Action::keepTime, 0, 0, 0},
  });
}

TEST(SoundTimeKeeper, AudioThatNeverComesOrStallsLeavesTheTimeToTheSilentClock) {
  constexpr double kSmall = 128.0 / kRate;
  constexpr double kBuffer = 441.0 / kRate;
  // Here audio counts as stalled after 0.1 s. At 0.35 s the last pull is 0.05 s old and the queue
  // is left alone; at 0.6 s it is 0.3 s old, so the time since that buffer's end is taken and 0.4
  // s remain.
  SoundTimeKeeper keeper(kRate, 0.1);
  play(keeper, {
      {0.0, Action::queue, 1000, 1.0, 1.0},
      {0.0, Action::outputStarting, 0, 1.0, 1.0},
      {0.24, Action::keepTime, 0, 1.0, 1.0},
      {0.3, Action::keepTime, 0, 0.7, 0.7, "past the grace the notes are taken from where they were"},
      {0.3, Action::pull, 128, 0.7 - kSmall, 0.7 - kSmall},
      {0.35, Action::keepTime, 0, 0.7 - kSmall, 0.7 - kSmall, "pulling: left to the audio"},
      {0.6, Action::keepTime, 0, 0.4, 0.4, "stalled: the silent clock goes on from the last buffer's end"},
      {0.7, Action::pull, 441, 0.3 - kBuffer, 0.3 - kBuffer, "back: the silent clock hands over first"},
      {0.7, Action::outputRestarting, 0, 0.3 - kBuffer, 0.3 - kBuffer},
      {0.8, Action::keepTime, 0, 0.3 - kBuffer, 0.3 - kBuffer, "starting again: the notes wait"},
      {0.96, Action::keepTime, 0, 0.04, 0.04, "the grace over: from the end of the last buffer"},
  });
}

// The console waits a foreground tune out on what the keeper tells; the next tune, once the
// producer has brought the silent clock up to now, starts when it comes, not inside the
// time the silent clock still owed.
TEST(SoundTimeKeeper, PastTheGraceATuneIsSpentAndTheNextStartsWhenItComes) {
  SoundTimeKeeper keeper(kRate, SoundTimeKeeper::kNeverStalls);
  // Asking at 0.3 s tells 0 but takes nothing from the queue; the keepTime step after it does. The
  // second tune then loses only its own 20 ms by 0.32 s: 31 - 20 = 11 ms.
  play(keeper, {
      {0.0, Action::queue, 31, 0.031, 0.031},
      {0.0, Action::outputStarting, 0, 0.031, 0.031},
      {0.3, Action::ask, 0, 0.031, 0, "audio that never came: the tune counts as played"},
      {0.3, Action::keepTime, 0, 0, 0},
      {0.3, Action::queue, 31, 0.031, 0.031},
      {0.32, Action::keepTime, 0, 0.011, 0.011},
  });
}

// Minutes of music fill the queue: queueing waits, as often as the notes take to make room.
TEST(SoundTimeKeeper, AFullQueueWaitsUntilTheSilentClockHasMadeRoom) {
  const std::vector<Note> tune(NoteSequencer::kQueueCapacity + 76,
                               Note{.frequencyHz = 440, .soundMs = 40, .silenceMs = 10});
  SoundTimeKeeper keeper(kRate, SoundTimeKeeper::kNeverStalls);
  double now = 100;
  int waits = 0;
  // Stands in for a real wait: `now` moves only here, and without the keepTime() call no note
  // would leave the queue and room would never come.
  auto waitForRoom = [&] {
    ++waits;
    now += SoundTimeKeeper::kRoomWaitSeconds;
    keeper.keepTime(now);
  };
  EXPECT_EQ(keeper.queueNotes(Voice::music, tune, Queueing::behind, now, waitForRoom), tune.size());
  // The 76 notes too many last 3.8 s, which makes 380 waits of 10 ms.
  EXPECT_NEAR(waits, 380, 1) << "76 notes of 50 ms";
  EXPECT_NEAR(keeper.queuedSeconds(Voice::music, now), tune.size() * 0.05 - (now - 100), kFrames);

  SoundTimeKeeper withoutWaiting(kRate, SoundTimeKeeper::kNeverStalls);
  EXPECT_EQ(withoutWaiting.queueNotes(Voice::music, tune, Queueing::behind, 0), NoteSequencer::kQueueCapacity);
  waits = 0;
  // The music voice is still about full here, so a wait would show that the voices share their
  // room.
  EXPECT_EQ(keeper.queueNotes(Voice::beep, {tune[0]}, Queueing::behind, now, waitForRoom), 1u);
  EXPECT_EQ(waits, 0) << "another voice has room";
}

}  // namespace
}  // namespace quarvento
