#include "console/sdl_sound.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <numbers>

namespace quarvento {

namespace {

constexpr float kAmplitude = 0.25f;
constexpr double kRampMs = 3;
constexpr int kBufferFrames = 2048;  // about 46 ms: few wake-ups of the audio thread, a prompt tone
// The first sound waits this long at most for a device still opening; later it is silent.
constexpr std::chrono::milliseconds kOpenWait{1000};

// Band-limited step (polyBLEP): rounds the square's edges so that high notes do not alias.
double stepCorrection(double phase, double step) {
  if (phase < step) {
    double t = phase / step;
    return t + t - t * t - 1;
  }
  if (phase > 1 - step) {
    double t = (phase - 1) / step;
    return t * t + t + t + 1;
  }
  return 0;
}

// Rises from 0 to 1 over the ramp, smoothly at both ends.
double rampLevel(std::size_t sample, std::size_t rampSamples) {
  return 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(sample) /
                              static_cast<double>(rampSamples));
}

void writeSquareWave(float* out, std::size_t count, double frequencyHz, int sampleRate) {
  double step = frequencyHz / sampleRate;
  std::size_t ramp = std::min(static_cast<std::size_t>(kRampMs * sampleRate / 1000), count / 2);
  double phase = 0;
  for (std::size_t i = 0; i < count; ++i) {
    double halfPhase = phase < 0.5 ? phase + 0.5 : phase - 0.5;  // where the falling edge is
    double value =
        (phase < 0.5 ? 1.0 : -1.0) + stepCorrection(phase, step) - stepCorrection(halfPhase, step);
    std::size_t fromEnd = count - 1 - i;
    if (i < ramp)
      value *= rampLevel(i, ramp);
    else if (fromEnd < ramp)
      value *= rampLevel(fromEnd, ramp);
    out[i] = kAmplitude * static_cast<float>(value);
    phase += step;
    if (phase >= 1) phase -= 1;
  }
}

double durationSeconds(const std::vector<Note>& notes) {
  double ms = 0;
  for (const Note& note : notes) ms += note.soundMs + note.silenceMs;
  return ms / 1000;
}

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void ignoreSdlMessage(void*, int, SDL_LogPriority, const char*) {}

// The audio libraries report missing cards and chosen drivers on standard error, which is
// the pupil's screen. ALSA is loaded by SDL on demand; this loads the same copy first and
// keeps it loaded, so that its messages go nowhere.
void silenceAudioLibraries() {
  SDL_LogSetOutputFunction(ignoreSdlMessage, nullptr);
  using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  auto setHandler =
      reinterpret_cast<int (*)(AlsaHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(ignoreAlsaMessage);
}

// Signals meant for the program (terminal resize, end) must reach its main thread, also
// from the threads the audio libraries start from this one.
void blockSignals() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace

std::vector<float> renderNotes(const std::vector<Note>& notes, int sampleRate) {
  auto sampleAt = [sampleRate](double ms) {
    return static_cast<std::size_t>(std::llround(ms * sampleRate / 1000));
  };
  std::vector<float> samples(sampleAt(durationSeconds(notes) * 1000), 0.0f);
  double elapsedMs = 0;
  for (const Note& note : notes) {
    std::size_t begin = sampleAt(elapsedMs);
    std::size_t soundEnd = std::min(sampleAt(elapsedMs + note.soundMs), samples.size());
    if (note.frequencyHz > 0 && soundEnd > begin)
      writeSquareWave(samples.data() + begin, soundEnd - begin, note.frequencyHz, sampleRate);
    elapsedMs += note.soundMs + note.silenceMs;
  }
  return samples;
}

struct SdlSound::Opening {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;  // the SdlSound is gone: whoever finishes last cleans up
  SDL_AudioDeviceID device = 0;
  int bufferFrames = 0;
};

namespace {

void closeDevice(SDL_AudioDeviceID device) {
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

SdlSound::SdlSound() : opening_(std::make_shared<Opening>()), opener_(openDevice, opening_) {}

SdlSound::~SdlSound() {
  if (!settled_) {
    std::unique_lock lock(opening_->mutex);
    if (!opening_->done) {
      // A driver that hangs must not hold the program's end.
      opening_->abandoned = true;
      lock.unlock();
      opener_.detach();
      return;
    }
    lock.unlock();
    settle(std::chrono::milliseconds{0});
  }
  if (device_ != 0) closeDevice(device_);
}

void SdlSound::settle(std::chrono::milliseconds wait) {
  if (settled_) return;
  std::unique_lock lock(opening_->mutex);
  if (!opening_->finished.wait_for(lock, wait, [this] { return opening_->done; })) return;
  device_ = opening_->device;
  bufferSeconds_ = static_cast<double>(opening_->bufferFrames) / kSampleRate;
  lock.unlock();
  opener_.join();
  settled_ = true;
}

bool SdlSound::audible() {
  settle(std::chrono::seconds{10});
  return device_ != 0;
}

void SdlSound::queueNotes(const std::vector<Note>& notes) {
  settle(openWaitSpent_ ? std::chrono::milliseconds{0} : kOpenWait);
  openWaitSpent_ = true;
  noticeLostDevice();
  if (device_ == 0) {
    keepSilentFor(durationSeconds(notes));
    return;
  }
  // What was kept silent while the device was still opening comes first.
  std::vector<Note> leading;
  if (double waiting = silentSeconds(); waiting > 0)
    leading.push_back(Note{.silenceMs = waiting * 1000});
  leading.insert(leading.end(), notes.begin(), notes.end());
  silentEnd_ = {};
  std::vector<float> samples = renderNotes(leading, kSampleRate);
  SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(float)));
}

double SdlSound::queuedSeconds() {
  settle(std::chrono::milliseconds{0});
  noticeLostDevice();
  return device_ != 0 ? deviceQueuedSeconds() : silentSeconds();
}

double SdlSound::deviceQueuedSeconds() const {
  Uint32 bytes = SDL_GetQueuedAudioSize(device_);
  if (bytes == 0) return 0;
  return static_cast<double>(bytes) / (sizeof(float) * kSampleRate) + bufferSeconds_;
}

// A device that was lost (unplugged) leaves the rest to silence, which still takes its time.
void SdlSound::noticeLostDevice() {
  if (device_ == 0 || SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED) return;
  double stillSounding = deviceQueuedSeconds();
  closeDevice(device_);
  device_ = 0;
  keepSilentFor(stillSounding);
}

void SdlSound::keepSilentFor(double seconds) {
  silentEnd_ = std::max(silentEnd_, std::chrono::steady_clock::now()) +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds));
}

double SdlSound::silentSeconds() const {
  std::chrono::duration<double> left = silentEnd_ - std::chrono::steady_clock::now();
  return std::max(0.0, left.count());
}

void SdlSound::openDevice(const std::shared_ptr<Opening>& opening) {
  blockSignals();
  silenceAudioLibraries();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quarvento");
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec obtained{};
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = kBufferFrames;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device != 0)
      SDL_PauseAudioDevice(device, 0);
    else
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::lock_guard lock(opening->mutex);
  if (opening->abandoned) {
    if (device != 0) closeDevice(device);
    return;
  }
  opening->device = device;
  opening->bufferFrames = device != 0 ? obtained.samples : 0;
  opening->done = true;
  opening->finished.notify_all();
}

}  // namespace quarvento
