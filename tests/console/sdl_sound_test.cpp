#include "console/sdl_sound.h"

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
#include <numbers>
#include <optional>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/headless_device.h"
#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using Clock = std::chrono::steady_clock;
using testing::readFileBytes;
using testing::TemporaryDirectory;

constexpr int kRate = SdlSound::kSampleRate;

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

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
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
    EXPECT_LT(secondsSince(start), 0.25);  // long before the half second it sounds
    double queued = sound.queuedSeconds();
    EXPECT_GT(queued, 0.4);
    EXPECT_LT(queued, 0.6);

    // Truthful: the queue empties when the half second has sounded, not before.
    while (sound.queuedSeconds() > 0 && secondsSince(start) < 3)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Never before the half second; a loaded machine may hand the device its buffers late.
    EXPECT_GT(secondsSince(start), 0.4);
    EXPECT_LT(secondsSince(start), 1.5);
  }
  EXPECT_EQ(standardError.text(), "");

  std::vector<float> samples = readSamples(file);
  Sounding part = soundingPart(samples);
  double soundingMs = 1000.0 * static_cast<double>(part.end - part.begin) / kRate;
  EXPECT_NEAR(soundingMs, 437.5, 437.5 * 0.05);
  EXPECT_NEAR(dominantFrequencyHz(samples, part), 130.81, 130.81 * 0.02);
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
    Note click{.frequencyHz = 440, .soundMs = 10, .silenceMs = 0};
    sound.queueNotes({click});
    Clock::time_point start = Clock::now();
    sound.queueNotes({click});
    sound.queueNotes({click});
    EXPECT_LT(secondsSince(start), 0.5);  // a wait per sound would take a second each
    EXPECT_GT(sound.queuedSeconds(), 0.0);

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

TEST(SdlSound, WithoutADeviceItIsSilentButKeepsTime) {
  ScopedVariable driver("SDL_AUDIODRIVER", "no-such-driver");
  StandardErrorCapture standardError;
  SdlSound sound;
  EXPECT_FALSE(sound.audible());
  sound.queueNotes({Note{.frequencyHz = 440, .soundMs = 300, .silenceMs = 100}});
  sound.queueNotes({Note{.frequencyHz = 0, .soundMs = 0, .silenceMs = 100}});
  Clock::time_point queuedAt = Clock::now();
  EXPECT_NEAR(sound.queuedSeconds(), 0.5, 0.02);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NEAR(sound.queuedSeconds(), std::max(0.0, 0.5 - secondsSince(queuedAt)), 0.03);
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

TEST(SdlSound, NotesAreRenderedInTimeAndStartAndEndWithoutAClick) {
  std::vector<float> samples = renderNotes({{.frequencyHz = 440, .soundMs = 100, .silenceMs = 50},
                                            {.frequencyHz = 0, .soundMs = 0, .silenceMs = 100},
                                            {.frequencyHz = 7040, .soundMs = 20, .silenceMs = 0}},
                                           kRate);
  auto at = [](double ms) { return static_cast<std::size_t>(std::llround(ms * kRate / 1000)); };
  ASSERT_EQ(samples.size(), at(270));
  auto peak = [&](double fromMs, double toMs) {
    float most = 0;
    for (std::size_t i = at(fromMs); i < at(toMs); ++i)
      most = std::max(most, std::fabs(samples[i]));
    return most;
  };
  EXPECT_GT(peak(10, 90), 0.2f);
  EXPECT_EQ(peak(100, 250), 0.0f);
  EXPECT_GT(peak(255, 265), 0.15f);
  // Ramps: the first and last samples of each tone are near silence, and no step is large.
  for (double edgeMs : {0.0, 99.98, 250.0, 269.98})
    EXPECT_LT(std::fabs(samples[at(edgeMs)]), 0.01f) << edgeMs;
  float largestStep = 0;
  for (std::size_t i = 1; i < at(100); ++i)
    largestStep = std::max(largestStep, std::fabs(samples[i] - samples[i - 1]));
  EXPECT_LE(largestStep, 0.5f + 1e-6f);  // one square edge, never a jump from a rest
  EXPECT_LT(std::fabs(samples[1] - samples[0]), 0.01f);
}

}  // namespace
}  // namespace quarvento
