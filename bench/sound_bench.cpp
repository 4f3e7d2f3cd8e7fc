// What the tone generator costs: parsing and rendering the longest tune, queueing it (the
// time the program is held when it starts a tune), the CPU the program uses while the tune
// plays in the background, and how soon a note sounds after a silence that closed the
// device (the time until the device first pulls its frames).
// SDL_AUDIODRIVER picks the device as usual; unset, it is SDL's dummy driver, which takes
// the queued stream at the pace of a sound card, as the other benchmarks' programs do.

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "exercise/tunes.h"
#include "sdl_sound/sdl_sound.h"
#include "sound/music.h"
#include "sound/note_sequencer.h"

namespace {

using namespace quarvento;
using bench::printFigure;
using Clock = std::chrono::steady_clock;

constexpr int kRenderRuns = 50, kQueueRuns = 5, kSilenceRuns = 10;
constexpr double kFirstNoteTargetMs = 30;
// The device closes after a second of silence.
constexpr auto kDeviceClosed = std::chrono::milliseconds(1500);
constexpr double kPlayingWindowSeconds = 3;

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double seconds(const std::vector<Note>& notes) {
  double ms = 0;
  for (const Note& note : notes) ms += note.soundMs + note.silenceMs;
  return ms / 1000;
}

std::vector<Note> notesOf(int tune) {
  MusicState state;
  return parseMusic(tuneText(tune), state).notes;
}

int longestTune() {
  int longest = 1;
  for (int tune = 2; tune <= kTuneCount; ++tune)
    if (seconds(notesOf(tune)) > seconds(notesOf(longest))) longest = tune;
  return longest;
}

void benchParseAndRender(const std::string& tuneName, int tune) {
  std::vector<double> times;
  for (int run = 0; run < kRenderRuns; ++run) {
    Clock::time_point start = Clock::now();
    NoteSequencer sequencer(SdlSound::kSampleRate);
    sequencer.queue(Voice::music, notesOf(tune));
    std::vector<float> buffer(SdlSound::kBufferFrames);
    while (sequencer.queuedFrames() > 0) sequencer.render(buffer.data(), buffer.size());
    times.push_back(millisecondsSince(start));
  }
  printFigure("sound", "parse and render " + tuneName + ", median of " + std::to_string(kRenderRuns),
              bench::percentile(times, 50), "ms");
}

// Each run with a new SdlSound, as a program starting its first tune finds it.
void benchQueueAndPlaying(const std::string& tuneName, int tune) {
  std::vector<double> times;
  double cpuPercent = 0;
  for (int run = 0; run < kQueueRuns; ++run) {
    SdlSound sound;
    Clock::time_point start = Clock::now();
    sound.queueNotes(Voice::music, notesOf(tune));
    times.push_back(millisecondsSince(start));
    if (run + 1 < kQueueRuns) continue;
    double cpuStart = processCpuSeconds();
    start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kPlayingWindowSeconds));
    cpuPercent = 100 * (processCpuSeconds() - cpuStart) / (millisecondsSince(start) / 1000);
  }
  std::string of = " of " + std::to_string(kQueueRuns);
  printFigure("sound", "queue " + tuneName + ", median" + of, bench::percentile(times, 50), "ms");
  printFigure("sound", "queue " + tuneName + ", slowest" + of, bench::largest(times), "ms");
  printFigure("sound", "CPU while it plays (" + std::string(getenv("SDL_AUDIODRIVER")) + " driver)",
              cpuPercent, "%");
}

constexpr Note kBeep{.frequencyHz = 800, .soundMs = 50, .silenceMs = 0};

// From queueing a beep to the device pulling its first frames.
double millisecondsToSound(SdlSound& sound) {
  Clock::time_point start = Clock::now();
  sound.replaceNotes(Voice::beep, {kBeep});
  while (sound.queuedSeconds(Voice::beep) >= 0.0499 && millisecondsSince(start) < 2000)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  return millisecondsSince(start);
}

// The program's very first note: SDL is loaded with the archive of a pupil who hears sounds
// (the program asks the output to get ready then), or for the note itself when the pupil
// switched them on later.
void benchFirstNoteOfTheProgram() {
  {
    SdlSound sound;
    sound.prepare();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the menu shown meanwhile
    printFigure("sound", "first note of the program, SDL loaded with the archive", millisecondsToSound(sound),
                "ms", kFirstNoteTargetMs);
  }
}

// A beep after the device has closed in a silence: the device opens again and pulls it.
void benchFirstNoteAfterSilence() {
  SdlSound sound;
  if (!sound.audible()) {
    std::printf("sound: no audio device: no figure for the first note after a silence\n");
    return;
  }
  std::vector<double> times;
  for (int run = 0; run < kSilenceRuns; ++run) {
    std::this_thread::sleep_for(kDeviceClosed);
    times.push_back(millisecondsToSound(sound));
  }
  std::string of = " of " + std::to_string(kSilenceRuns);
  printFigure("sound", "first note after a silence, median" + of, bench::percentile(times, 50),
              "ms", kFirstNoteTargetMs);
  printFigure("sound", "first note after a silence, slowest" + of, bench::largest(times), "ms",
              kFirstNoteTargetMs);
}

}  // namespace

int main() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  benchFirstNoteOfTheProgram();
  int tune = longestTune();
  std::string tuneName = "tune " + std::to_string(tune);
  printFigure("sound", "longest tune: " + tuneName + ", of music", seconds(notesOf(tune)), "s");
  benchParseAndRender(tuneName, tune);
  benchQueueAndPlaying(tuneName, tune);
  benchFirstNoteAfterSilence();
}
