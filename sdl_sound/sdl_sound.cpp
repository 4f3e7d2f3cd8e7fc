#include "sdl_sound/sdl_sound.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <type_traits>

#include "sound/sound_time_keeper.h"

namespace quarvento {

namespace {

using Clock = std::chrono::steady_clock;

// The device closes after this much silence: a pupil typing with a beep per key keeps it
// open, a screen at rest costs no audio wake-up.
constexpr std::chrono::milliseconds kQuietBeforeClosing{1000};
// How often time is kept while the sound goes nowhere, and queueing looks for room.
constexpr std::chrono::milliseconds kSilentStep{10};
// How long the program's end waits for the audio threads.
constexpr std::chrono::milliseconds kStopWait{1000};

double secondsOf(Clock::time_point time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

double nowSeconds() { return secondsOf(Clock::now()); }

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void ignoreSdlMessage(void*, int, SDL_LogPriority, const char*) {}

// The audio libraries report missing cards and chosen drivers on standard error, which is
// the pupil's screen. ALSA is loaded by SDL on demand; this loads the same copy first and
// keeps it loaded, so that its messages go nowhere. A driver chosen by name other than
// ALSA never loads it: then there is no need to pay for it (yet).
void silenceAlsa() {
  static bool silenced = false;  // only ever touched by one opening at a time
  if (silenced) return;
  if (const char* driver = std::getenv("SDL_AUDIODRIVER");
      driver != nullptr && *driver != '\0' && std::string_view(driver) != "alsa")
    return;
  using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  auto setHandler =
      reinterpret_cast<int (*)(AlsaHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(ignoreAlsaMessage);
  silenced = true;
}

// Signals meant for the program (terminal resize, end) must reach its main thread, also
// from the threads the audio libraries start from these ones.
void blockSignals() {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

enum class DeviceState { closed, opening, open, unavailable };

// SDL and the audio and display libraries it brings (a few megabytes, some milliseconds)
// are loaded only when the first sound is to play: a pupil with every sound off, or a
// program that has not sounded yet, maps none of them. Loaded once and kept.
struct SdlLibrary {
  decltype(&SDL_LogSetOutputFunction) logSetOutputFunction = nullptr;
  decltype(&SDL_SetHint) setHint = nullptr;
  decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
  decltype(&SDL_OpenAudioDevice) openAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
  decltype(&SDL_CloseAudioDevice) closeAudioDevice = nullptr;
  decltype(&SDL_TLSCleanup) tlsCleanup = nullptr;

  // Null when the library or one of its calls is missing: then there is no sound.
  static const SdlLibrary* load() {
    static const SdlLibrary* loaded = [] () -> const SdlLibrary* {
      void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) return nullptr;
      static SdlLibrary library;
      bool found = true;
      auto take = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(handle, name));
        found = found && call != nullptr;
      };
      take(library.logSetOutputFunction, "SDL_LogSetOutputFunction");
      take(library.setHint, "SDL_SetHint");
      take(library.initSubSystem, "SDL_InitSubSystem");
      take(library.quitSubSystem, "SDL_QuitSubSystem");
      take(library.openAudioDevice, "SDL_OpenAudioDevice");
      take(library.pauseAudioDevice, "SDL_PauseAudioDevice");
      take(library.closeAudioDevice, "SDL_CloseAudioDevice");
      take(library.tlsCleanup, "SDL_TLSCleanup");
      if (!found) return nullptr;
      library.logSetOutputFunction(ignoreSdlMessage, nullptr);
      library.setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      library.setHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quarvento");
      return &library;
    }();
    return loaded;
  }
};

}  // namespace

struct SdlSound::Shared {
  // SDL pulls from its own thread for as long as the device is open, and says when it stops.
  SoundTimeKeeper keeper{kSampleRate, SoundTimeKeeper::kNeverStalls};

  std::mutex mutex;
  std::condition_variable changed;
  bool soundQueued = false;  // notes came since the keeper last looked
  bool openWanted = false;   // someone waits to know whether sound is audible
  bool loadWanted = false;   // SDL is to be loaded before any sound
  bool stopping = false;
  bool abandoned = false;  // the SdlSound is gone: a thread returning from SDL leaves it alone
  bool keeperDone = false;
  DeviceState state = DeviceState::closed;
  bool openFinished = false;
  SDL_AudioDeviceID openedDevice = 0;
  const SdlLibrary* sdl = nullptr;  // set by the opening that found a device
};

SdlSound::SdlSound() : shared_(std::make_shared<Shared>()) {}

SdlSound::~SdlSound() {
  if (!keeper_.joinable()) return;
  std::unique_lock lock(shared_->mutex);
  shared_->stopping = true;
  shared_->changed.notify_all();
  if (shared_->changed.wait_for(lock, 2 * kStopWait, [this] { return shared_->keeperDone; })) {
    lock.unlock();
    keeper_.join();
    return;
  }
  // A driver that hangs must not hold the program's end. The keeper keeps its share of the
  // sequencer for as long as a device might call back into it.
  shared_->abandoned = true;
  lock.unlock();
  keeper_.detach();
}

void SdlSound::startKeeper() {
  if (!keeper_.joinable()) keeper_ = std::thread(keepDevice, shared_);
}

void SdlSound::noticeQueued() {
  startKeeper();
  std::lock_guard lock(shared_->mutex);
  shared_->soundQueued = true;
  shared_->changed.notify_all();
}

// Notes that come after the silent clock has let the queue run out start when they come:
// the clock is brought up to now first, by this thread while the keeper's waits (the device
// does not pull the frames then).
void SdlSound::keepTimeBeforeQueueing(double now) {
  std::lock_guard lock(shared_->mutex);
  if (shared_->state != DeviceState::open) shared_->keeper.keepTime(now);
}

// The keeper's thread makes room meanwhile, silently or through the device.
void SdlSound::waitForRoom() {
  noticeQueued();
  std::this_thread::sleep_for(kSilentStep);
}

void SdlSound::queueNotes(Voice voice, const std::vector<Note>& notes) {
  double now = nowSeconds();
  keepTimeBeforeQueueing(now);
  shared_->keeper.queueNotes(voice, notes, Queueing::behind, now, [this] { waitForRoom(); });
  noticeQueued();
}

void SdlSound::replaceNotes(Voice voice, const std::vector<Note>& notes) {
  double now = nowSeconds();
  keepTimeBeforeQueueing(now);
  shared_->keeper.queueNotes(voice, notes, Queueing::replacing, now, [this] { waitForRoom(); });
  noticeQueued();
}

// Samples at another rate are taken to the device's by linear interpolation: speech
// needs no more.
void SdlSound::queueSamples(const std::vector<float>& samples, int sampleRate) {
  if (samples.empty() || sampleRate <= 0) return;
  std::vector<float> resampled;
  double step = static_cast<double>(sampleRate) / kSampleRate;
  for (double at = 0; at < static_cast<double>(samples.size() - 1); at += step) {
    auto before = static_cast<std::size_t>(at);
    double share = at - static_cast<double>(before);
    resampled.push_back(static_cast<float>(samples[before] * (1 - share) + samples[before + 1] * share));
  }
  double now = nowSeconds();
  keepTimeBeforeQueueing(now);
  shared_->keeper.queueSamples(resampled.data(), resampled.size(), now, [this] { waitForRoom(); });
  noticeQueued();
}

double SdlSound::queuedSeconds(Voice voice) { return shared_->keeper.queuedSeconds(voice, nowSeconds()); }

void SdlSound::prepare() {
  startKeeper();
  std::lock_guard lock(shared_->mutex);
  shared_->loadWanted = true;
  shared_->changed.notify_all();
}

bool SdlSound::audible() {
  startKeeper();
  std::unique_lock lock(shared_->mutex);
  shared_->openWanted = true;
  shared_->changed.notify_all();
  shared_->changed.wait_for(lock, std::chrono::seconds{10}, [this] { return !shared_->openWanted; });
  return shared_->state == DeviceState::open;
}

void SdlSound::keepDevice(const std::shared_ptr<Shared>& shared) {
  blockSignals();
  pthread_setname_np(pthread_self(), "suono");
  Shared& s = *shared;
  std::thread opener;
  SDL_AudioDeviceID device = 0;
  Clock::time_point soundEnds{};
  std::unique_lock lock(s.mutex);
  auto asked = [&s] { return s.stopping || s.soundQueued || s.openWanted || s.loadWanted; };
  while (!s.stopping) {
    Clock::time_point now = Clock::now();
    std::int64_t queuedFrames = s.keeper.queuedFrames();
    s.soundQueued = false;
    if (s.loadWanted) {
      s.loadWanted = false;
      lock.unlock();
      SdlLibrary::load();
      lock.lock();
      continue;
    }
    switch (s.state) {
      case DeviceState::closed:
        if (queuedFrames > 0 || s.openWanted) {
          s.state = DeviceState::opening;
          s.openFinished = false;
          s.keeper.outputStarting(secondsOf(now));
          opener = std::thread(openDevice, shared);
        } else {
          s.changed.wait(lock, asked);
        }
        break;
      case DeviceState::opening:
        if (s.openFinished) {
          opener.join();
          device = s.openedDevice;
          s.state = device != 0 ? DeviceState::open : DeviceState::unavailable;
          if (device != 0)
            s.sdl->pauseAudioDevice(device, 0);  // from here SDL pulls the frames
          else
            s.keeper.outputStopped(secondsOf(now), false);
          soundEnds = now;
          s.openWanted = false;
          s.changed.notify_all();
        } else {
          s.keeper.keepTime(secondsOf(now));  // once the device is past its grace
          s.changed.wait_for(lock, kSilentStep,
                             [&s] { return s.stopping || s.soundQueued || s.openFinished; });
        }
        break;
      case DeviceState::unavailable:
        if (s.openWanted) {
          s.openWanted = false;
          s.changed.notify_all();
        }
        if (queuedFrames > 0) {
          s.keeper.keepTime(secondsOf(now));
          s.changed.wait_for(lock, kSilentStep, [&s] { return s.stopping || s.soundQueued; });
        } else {
          s.changed.wait(lock, asked);
        }
        break;
      case DeviceState::open:
        if (s.openWanted) {
          s.openWanted = false;
          s.changed.notify_all();
          soundEnds = std::max(soundEnds, now);
        }
        if (queuedFrames > 0) {
          auto left = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
              static_cast<double>(queuedFrames) / kSampleRate));
          soundEnds = now + left;
          s.changed.wait_for(lock, left + kSilentStep, asked);
        } else if (now >= soundEnds + kQuietBeforeClosing) {
          lock.unlock();
          s.sdl->closeAudioDevice(device);
          lock.lock();
          if (!s.abandoned) s.sdl->quitSubSystem(SDL_INIT_AUDIO);
          device = 0;
          s.state = DeviceState::closed;
          s.keeper.outputStopped(nowSeconds(), false);
        } else {
          s.changed.wait_until(lock, soundEnds + kQuietBeforeClosing, asked);
        }
        break;
    }
  }
  if (opener.joinable()) {
    if (!s.changed.wait_for(lock, kStopWait, [&s] { return s.openFinished; })) {
      s.abandoned = true;  // the opener, once back, touches SDL no more
      opener.detach();
    } else {
      opener.join();
      device = s.openedDevice;
    }
  }
  if (device != 0 && !s.abandoned) {
    lock.unlock();
    s.sdl->closeAudioDevice(device);
    lock.lock();
    if (!s.abandoned) s.sdl->quitSubSystem(SDL_INIT_AUDIO);
  }
  // What SDL keeps for this thread (its error text).
  if (!s.abandoned && s.sdl != nullptr) s.sdl->tlsCleanup();
  s.keeperDone = true;
  s.changed.notify_all();
}

void SdlSound::openDevice(const std::shared_ptr<Shared>& shared) {
  blockSignals();
  pthread_setname_np(pthread_self(), "apertura suono");
  const SdlLibrary* sdl = SdlLibrary::load();
  if (sdl != nullptr) silenceAlsa();
  SDL_AudioDeviceID device = 0;
  if (sdl != nullptr && sdl->initSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = kBufferFrames;
    wanted.callback = [](void* userdata, Uint8* stream, int bytes) {
      static_cast<Shared*>(userdata)->keeper.pull(reinterpret_cast<float*>(stream),
                                                  static_cast<std::size_t>(bytes) / sizeof(float), nowSeconds());
    };
    wanted.userdata = shared.get();
    SDL_AudioSpec obtained{};
    device = sdl->openAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) sdl->quitSubSystem(SDL_INIT_AUDIO);
  }
  std::lock_guard lock(shared->mutex);
  if (shared->abandoned) return;  // the program is ending: SDL is left alone
  if (sdl != nullptr) sdl->tlsCleanup();
  shared->sdl = sdl;
  shared->openedDevice = device;
  shared->openFinished = true;
  shared->changed.notify_all();
}

}  // namespace quarvento
