// What the tone generator costs: parsing and rendering the longest tune, and the CPU the
// program uses while a tune plays in the background.
// SDL_AUDIODRIVER picks the device as usual; unset, the stream goes to the disk driver
// writing into /dev/null, which runs the same queue and mixing as a sound card.

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "console/music.h"
#include "console/sdl_sound.h"
#include "exercise/tunes.h"

namespace {

using namespace quarvento;

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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

void benchParseAndRender(int tune) {
  constexpr int kRuns = 50;
  std::size_t samples = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i)
    samples += renderNotes(notesOf(tune), SdlSound::kSampleRate).size();
  double each =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
  double musicSeconds = seconds(notesOf(tune));
  std::printf(
      "sound: parse and render tune %d (%.1f s of music, %zu samples): %.2f ms, %.4f%% of its "
      "playing time\n",
      tune, musicSeconds, samples / kRuns, each * 1000, 100 * each / musicSeconds);
}

void benchBackgroundPlaying(int tune) {
  constexpr double kWindowSeconds = 3;
  SdlSound sound;
  bool audible = sound.audible();
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  auto queueStart = std::chrono::steady_clock::now();
  sound.queueNotes(notesOf(tune));
  double queueMs =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - queueStart).count() * 1000;
  double cpuStart = processCpuSeconds();
  auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(kWindowSeconds));
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double cpu = processCpuSeconds() - cpuStart;
  std::printf(
      "sound: queueing tune %d in the background (%s%s) returns after %.2f ms; then, while it "
      "plays, "
      "%.2f%% of one core over %.1f s\n",
      tune, driver ? driver : "default", audible ? "" : ", no device: silent", queueMs,
      100 * cpu / wall, wall);
}

}  // namespace

int main() {
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  int tune = longestTune();
  benchParseAndRender(tune);
  benchBackgroundPlaying(tune);
}
