#include "sdl_sound/sdl_sound.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>

#include <SDL.h>

#include "console/console.h"
#include "exercise/tunes.h"
#include "session/program_state.h"
#include "sound/music.h"
#include "sound/note_sequencer.h"
#include "tests/support/headless_device.h"
#include "tests/support/headless_program.h"
#include "tests/support/memory_storage.h"
#include "tests/support/patience.h"

namespace quarvento {
namespace {

using Clock = std::chrono::steady_clock;
using testing::readFileBytes;
using testing::TemporaryDirectory;

constexpr int kRate = SdlSound::kSampleRate;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Everything written to standard error (the pupil's terminal) while it lives.
class StandardErrorCapture {
 public:
  StandardErrorCapture() {
    std::string name =
        (std::filesystem::temp_directory_path() / "quarvento_stderr_XXXXXX").string();
    int file = mkstemp(name.data());
    path_ = name;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  ~StandardErrorCapture() {
    restore();
    std::filesystem::remove(path_);
  }
  std::string text() {
    restore();
    return readFileBytes(path_);
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::filesystem::path path_;
  int saved_ = -1;
};

std::vector<float> readSamples(const std::filesystem::path& path) {
  std::string bytes = readFileBytes(path);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

struct Sounding {
  std::size_t begin = 0, end = 0;  // samples above the noise floor, [begin, end)
};

Sounding soundingPart(const std::vector<float>& samples) {
  Sounding part;
  auto loud = [](float s) { return std::fabs(s) > 0.01f; };
  auto first = std::find_if(samples.begin(), samples.end(), loud);
  auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
  if (first == samples.end()) return part;
  part.begin = static_cast<std::size_t>(first - samples.begin());
  part.end = static_cast<std::size_t>(samples.rend() - last);
  return part;
}

// The power of one frequency in the part (Goertzel's single DFT term).
double powerAt(const std::vector<float>& samples, Sounding part, double hz) {
  double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / kRate), s1 = 0, s2 = 0;
  for (std::size_t i = part.begin; i < part.end; ++i) {
    double s = samples[i] + coefficient * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The strongest frequency between 40 and 2000 Hz: a search by whole hertz, then finer.
double dominantFrequencyHz(const std::vector<float>& samples, Sounding part) {
  auto strongest = [&](double from, double to, double step) {
    double best = from, bestPower = -1;
    for (double hz = from; hz <= to; hz += step) {
      double power = powerAt(samples, part, hz);
      if (power > bestPower) bestPower = power, best = hz;
    }
    return best;
  };
  double rough = strongest(40, 2000, 1);
  return strongest(rough - 1, rough + 1, 0.05);
}

// VmHWM: the most resident memory this process has had.
long peakResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return -1;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The headless device with waits that take real time, as the terminal's do.
class RealTimeDevice : public HeadlessDevice {
 public:
  DeviceEvent waitForEvent(double deadline) override {
    double before = steadySeconds();
    DeviceEvent event = HeadlessDevice::waitForEvent(deadline);
    std::this_thread::sleep_for(std::chrono::duration<double>(steadySeconds() - before));
    return event;
  }
};

double secondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// The threads of this process whose names SDL's audio thread takes ("SDLAudioP2" etc.).
int audioThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.starts_with("SDLAudio")) ++count;
  }
  return count;
}

int threads() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                        std::filesystem::directory_iterator()));
}

// A bound on the real clock as the default build holds it, stretched under the sanitizers.
double late(double seconds) { return seconds * testing::patience(); }

// Polls `condition` every millisecond for up to `seconds`; true when it held.
template <typename Condition>
bool within(double seconds, Condition condition) {
  Clock::time_point start = Clock::now();
  while (!condition()) {
    if (secondsSince(start) > late(seconds)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The moment the device has begun to pull the notes just queued (queued time falls).
Clock::time_point firstPull(SdlSound& sound, double queuedAtStart) {
  within(2, [&] { return sound.queuedSeconds(Voice::music) < queuedAtStart - 0.0005; });
  return Clock::now();
}

std::size_t residualOnset(const std::vector<float>& residual, std::size_t from) {
  auto loud = [](float s) { return std::fabs(s) > 0.01f; };
  return static_cast<std::size_t>(
      std::find_if(residual.begin() + static_cast<long>(from), residual.end(), loud) -
      residual.begin());
}

TEST(SdlSound, DiskDriverGetsTheErrorToneWhileABackgroundStringHasReturned) {
  TemporaryDirectory directory;
  std::filesystem::path file = directory.path() / "sound.raw";
  ScopedVariable driver("SDL_AUDIODRIVER", "disk");
  ScopedVariable output("SDL_DISKAUDIOFILE", file.string());
  StandardErrorCapture standardError;
  {
    SdlSound sound;
    ASSERT_TRUE(sound.audible());
    HeadlessDevice screen;
    MemoryStorage files;
    Console console(screen, sound, files);

    Clock::time_point start = Clock::now();
    console.playTune("MB O1L4C");
    EXPECT_LT(secondsSince(start), late(0.25));  // long before the half second it sounds
    double queued = sound.queuedSeconds(Voice::music);
    EXPECT_GT(queued, 0.4);
    EXPECT_LE(queued, 0.5);

    // Truthful: the queue empties when the half second has sounded, not before.
    while (sound.queuedSeconds(Voice::music) > 0 && secondsSince(start) < late(3))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Never before the half second; a loaded machine may hand the device its buffers late.
    EXPECT_GT(secondsSince(start), 0.48);
    EXPECT_LT(secondsSince(start), late(1.5));
  }
  EXPECT_EQ(standardError.text(), "");

  std::vector<float> samples = readSamples(file);
  Sounding part = soundingPart(samples);
  double soundingMs = 1000.0 * static_cast<double>(part.end - part.begin) / kRate;
  EXPECT_NEAR(soundingMs, 437.5, 437.5 * 0.05);
  EXPECT_NEAR(dominantFrequencyHz(samples, part), 130.81, 130.81 * 0.02);
}

// While a tune plays, a right key's beep and a wrong key's tone sound when the keys are
// pressed. The tune in the written stream is taken away (it is the sequencer's, sample for
// sample); what is left is the keys' voice, whose onsets are set against the key times.
TEST(SdlSound, KeySoundsAreHeardAtTheKeysWhileATunePlays) {
  TemporaryDirectory directory;
  std::filesystem::path file = directory.path() / "sound.raw";
  ScopedVariable driver("SDL_AUDIODRIVER", "disk");
  ScopedVariable output("SDL_DISKAUDIOFILE", file.string());
  const std::string tune = tuneText(4);  // MB: the program goes on while it plays
  Clock::time_point tuneStart, beepKey, toneKey;
  {
    SdlSound sound;
    HeadlessDevice screen;
    MemoryStorage files;
    Console console(screen, sound, files);
    console.playTuneInstead(tune);
    tuneStart = firstPull(sound, sound.queuedSeconds(Voice::music));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    beepKey = Clock::now();
    console.beep();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    toneKey = Clock::now();
    console.playKeyTone("O1L4C");
    // The background mode the tune left holds: back long before the half second it sounds.
    EXPECT_LT(secondsSince(toneKey), late(0.3));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  }
  std::vector<float> written = readSamples(file);
  MusicState state;
  NoteSequencer tuneAlone(kRate);
  tuneAlone.queue(Voice::music, parseMusic(tune, state).notes);
  std::vector<float> expected(written.size());
  tuneAlone.render(expected.data(), expected.size());
  // The device may write a little silence before it is handed the tune.
  std::size_t offset = residualOnset(written, 0) - residualOnset(expected, 0);
  ASSERT_LT(offset, written.size());
  std::vector<float> residual(written.size() - offset);
  for (std::size_t i = 0; i < residual.size(); ++i) residual[i] = written[i + offset] - expected[i];

  std::size_t beepAt = residualOnset(residual, 0);
  std::size_t toneAt = residualOnset(residual, beepAt + static_cast<std::size_t>(0.1 * kRate));
  ASSERT_LT(toneAt, residual.size()) << "no key sound in the stream";
  auto lateness = [&](std::size_t at, Clock::time_point key) {
    return static_cast<double>(at) / kRate - secondsBetween(tuneStart, key);
  };
  EXPECT_LT(lateness(beepAt, beepKey), 0.030);
  EXPECT_LT(lateness(toneAt, toneKey), 0.030);

  Sounding beep{beepAt, residualOnset(residual, beepAt) + static_cast<std::size_t>(0.05 * kRate)};
  EXPECT_NEAR(dominantFrequencyHz(residual, beep), 800, 800 * 0.02);
  std::vector<float> toneOnly(residual.begin() + static_cast<long>(toneAt), residual.end());
  Sounding tone = soundingPart(toneOnly);
  // The tone sounds as long as the modes the tune left make it (staccato: 375 ms), uncut.
  Note toneNote = parseMusic("O1L4C", state).notes.at(0);
  EXPECT_NEAR(1000.0 * static_cast<double>(tone.end - tone.begin) / kRate, toneNote.soundMs,
              toneNote.soundMs * 0.05);
  EXPECT_NEAR(dominantFrequencyHz(toneOnly, tone), 130.81, 130.81 * 0.02);
}

// Foreground strings one after the other keep their rhythm: each returns when it has
// sounded, not a device buffer later, so the next one follows on time.
TEST(SdlSound, ForegroundStringsFollowOneAnotherOnTime) {
  TemporaryDirectory directory;
  std::filesystem::path file = directory.path() / "sound.raw";
  ScopedVariable driver("SDL_AUDIODRIVER", "disk");
  ScopedVariable output("SDL_DISKAUDIOFILE", file.string());
  {
    SdlSound sound;
    RealTimeDevice screen;
    MemoryStorage files;
    Console console(screen, sound, files);
    Clock::time_point start = Clock::now();
    for (int i = 0; i < 4; ++i) console.playTune("O3 L4 G. P2");  // a score signal's ten
    // Never before the 4 x 1.75 s of music; the rhythm itself is read from the stream
    // below, sample for sample, since a loaded machine may hold this thread up a while.
    EXPECT_GT(secondsSince(start), 7.0);
    EXPECT_LT(secondsSince(start), 7.0 + late(2.0));
  }
  std::vector<float> samples = readSamples(file);
  std::vector<std::size_t> onsets;
  for (std::size_t at = residualOnset(samples, 0); at < samples.size();
       at = residualOnset(samples, at + static_cast<std::size_t>(kRate)))
    onsets.push_back(at);
  ASSERT_EQ(onsets.size(), 4u);
  for (std::size_t i = 1; i < onsets.size(); ++i)
    EXPECT_NEAR(static_cast<double>(onsets[i] - onsets[i - 1]) / kRate, 1.75,
                late(1.5 * SdlSound::kBufferFrames / kRate))
        << i;
}

// A school morning: 300 phrases typed faster than their tunes play, a beep for every key,
// now and then a wrong key, the tune and the score signals after every result. Memory
// stays where the first tune left it, and the music left queued is one result's.
TEST(SdlSound, MemoryStaysFlatOverAMorningOfTunes) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer keeps freed memory back from reuse";
  if (kThreadSanitizer) GTEST_SKIP() << "ThreadSanitizer's shadow grows with the memory touched";
  ScopedVariable driver("SDL_AUDIODRIVER", "dummy");
  SdlSound sound;
  HeadlessDevice screen;
  MemoryStorage files;
  Console console(screen, sound, files);
  ProgramState state(console, Variant::standard);
  auto phrase = [&](int number) {
    for (int key = 0; key < 40; ++key) console.beep();
    if (number % 3 == 0) console.playKeyTone("O1L4C");
    playRandomTune(state.session.console);
    console.playTune("P1 P1");
    playScoreSignals(state.session.console, 100.0f + static_cast<float>(number % 200));
  };
  phrase(0);
  ASSERT_TRUE(sound.audible());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  long afterFirst = peakResidentKilobytes();
  for (int number = 1; number < 300; ++number) phrase(number);
  long growth = peakResidentKilobytes() - afterFirst;
  EXPECT_LT(growth, 1024) << "peak resident memory grew by " << growth << " kB";
  EXPECT_LT(sound.queuedSeconds(Voice::music), 120.0);  // hours, were nothing replaced
}

TEST(SdlSound, AtRestNoAudioThreadRunsAndTheNextNoteStartsPromptly) {
  ScopedVariable driver("SDL_AUDIODRIVER", "dummy");
  int before = threads();
  SdlSound sound;
  EXPECT_EQ(threads(), before);  // no sound yet: nothing opened, no thread started
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);

  Note beep{.frequencyHz = 800, .soundMs = 50, .silenceMs = 0};
  sound.replaceNotes(Voice::beep, {beep});
  EXPECT_TRUE(within(2, [] { return audioThreads() == 1; }));
  // About a second after the last sound the device closes, and SDL's audio with it.
  EXPECT_TRUE(
      within(5, [] { return audioThreads() == 0 && SDL_WasInit(SDL_INIT_AUDIO) == 0; }));

  Clock::time_point queued = Clock::now();
  sound.replaceNotes(Voice::beep, {beep});
  ASSERT_TRUE(within(2, [&] { return sound.queuedSeconds(Voice::beep) < 0.0495; }));
  EXPECT_LT(secondsSince(queued), late(0.2));  // 30 ms on a quiet machine: see the benchmark
}

// A device whose opening hangs (here: a disk file nobody reads yet) delays the first sound
// a little, and no sound after it, or every key with a click would wait too.
TEST(SdlSound, AHangingDeviceDelaysOnlyTheFirstSound) {
  TemporaryDirectory directory;
  std::filesystem::path fifo = directory.path() / "sound.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ScopedVariable driver("SDL_AUDIODRIVER", "disk");
  ScopedVariable output("SDL_DISKAUDIOFILE", fifo.string());
  std::thread reader;
  {
    SdlSound sound;
    RealTimeDevice screen;
    MemoryStorage files;
    Console console(screen, sound, files);
    Clock::time_point start = Clock::now();
    console.playTune("L64 C");  // 31 ms in the foreground
    EXPECT_LT(secondsSince(start), late(0.5));
    start = Clock::now();
    console.playTune("L64 C");
    console.playTune("L64 C");
    EXPECT_LT(secondsSince(start), late(0.5));  // a wait per sound would take a quarter second each
    EXPECT_GT(secondsSince(start), 0.06);  // time is kept meanwhile

    // Let the opening finish, reading the stream until the device closes it.
    reader = std::thread([&fifo] {
      int file = open(fifo.c_str(), O_RDONLY);
      char buffer[4096];
      while (file >= 0 && read(file, buffer, sizeof buffer) > 0) {
      }
      if (file >= 0) close(file);
    });
    EXPECT_TRUE(sound.audible());
  }
  reader.join();
}

// The program's end does not wait for a driver that hangs, and the thread left in it
// calls SDL no more when it comes back: the device stays as it was, SDL stays initialised.
// In a child process that ends as a program does: what that thread holds is never freed.
void endWithAHangingDriver(const std::filesystem::path& fifo) {
  auto fail = [](const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::_Exit(1);
  };
  Clock::time_point end;
  {
    SdlSound sound;
    sound.queueNotes(Voice::music, {Note{.frequencyHz = 440, .soundMs = 10, .silenceMs = 0}});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    end = Clock::now();
  }
  if (secondsSince(end) > 3.0) fail("the end waited for the driver");
  // The driver comes back: its device opens, and nobody closes it or quits SDL's audio.
  int file = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (file < 0) fail("the stream cannot be read");
  if (!within(2, [] { return SDL_WasInit(SDL_INIT_AUDIO) != 0 && audioThreads() == 1; }))
    fail("the device never opened");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 || audioThreads() != 1)
    fail("the abandoned thread called SDL");
  std::_Exit(0);  // the stream stays open: the device still writes to it
}

TEST(SdlSound, TheEndLeavesAHangingDriverAlone) {
  TemporaryDirectory directory;
  std::filesystem::path fifo = directory.path() / "sound.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ScopedVariable driver("SDL_AUDIODRIVER", "disk");
  ScopedVariable output("SDL_DISKAUDIOFILE", fifo.string());
  EXPECT_EXIT(endWithAHangingDriver(fifo), ::testing::ExitedWithCode(0), "");
}

TEST(SdlSound, WithoutADeviceItIsSilentButKeepsTime) {
  ScopedVariable driver("SDL_AUDIODRIVER", "no-such-driver");
  StandardErrorCapture standardError;
  SdlSound sound;
  EXPECT_FALSE(sound.audible());
  sound.queueNotes(Voice::music, {Note{.frequencyHz = 440, .soundMs = 300, .silenceMs = 100}});
  sound.queueNotes(Voice::music, {Note{.frequencyHz = 0, .soundMs = 0, .silenceMs = 100}});
  Clock::time_point queuedAt = Clock::now();
  EXPECT_NEAR(sound.queuedSeconds(Voice::music), 0.5, 0.02);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NEAR(sound.queuedSeconds(Voice::music), std::max(0.0, 0.5 - secondsSince(queuedAt)),
              0.03);
  EXPECT_EQ(standardError.text(), "");
}

// The sound libraries like to report missing cards on standard error, the pupil's screen.
TEST(SdlSound, OpeningTheSystemDriverPrintsNothing) {
  ScopedVariable driver("SDL_AUDIODRIVER", "alsa");
  StandardErrorCapture standardError;
  {
    SdlSound sound;
    sound.audible();
  }
  EXPECT_EQ(standardError.text(), "");
}

}  // namespace
}  // namespace quarvento
