#include "web/web_sound.h"

#include <emscripten.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <string>

#include "sound/music.h"

namespace quarvento {

namespace {

// The audio pulls a few milliseconds at a time; when it has not pulled for this long it
// has stopped without a word (a device gone, a frozen page) and the silent clock goes on.
constexpr double kStalledAfterSeconds = 0.1;

// The page's clock (performance.now), the one the audio's pulls are timed on too.
double nowSeconds() { return emscripten_get_now() / 1000; }

// The page's audio learns how to pull the frames; it calls back while the program waits.
EM_JS(void, attachToPage, (), {
  if (!window.Quarvento || !Quarvento.sound) return;
  Quarvento.sound.attach({
    render: function(channel, sampleRate) {
      var frames = channel.length;
      var pointer = _quarvento_web_audio_buffer(frames);
      if (!pointer) {
        channel.fill(0);
        return false;
      }
      var sounding = _quarvento_web_render_audio(pointer, frames, sampleRate);
      channel.set(HEAPF32.subarray(pointer >> 2, (pointer >> 2) + frames));
      return sounding != 0;
    },
    stopped: function(startingAgain) { _quarvento_web_audio_stopped(startingAgain ? 1 : 0); },
  });
  // For the tests: a music string straight to a voice (0 music, 1 key tone, 2 beep), as the
  // console queues it, and the time the voice still holds. Playing gives the 1-based place of
  // a faulty character, 0 when the string is right, -2 when the queue had no room for all.
  Quarvento.sound.program = {
    play: function(music, voice) {
      var text = _quarvento_web_sound_text(music.length);
      if (!text) return -1;
      for (var i = 0; i < music.length; ++i) HEAPU8[text + i] = music.charCodeAt(i) & 255;
      return _quarvento_web_sound_play(voice);
    },
    queuedSeconds: function(voice) { return _quarvento_web_sound_queued_seconds(voice); },
  };
});

EM_JS(void, detachFromPage, (), {
  if (!window.Quarvento || !Quarvento.sound) return;
  Quarvento.sound.attach(null);
  Quarvento.sound.program = null;
});

// Whether the page's audio pulls, or will once it has started.
EM_JS(int, askPageForAudio, (), {
  return window.Quarvento && Quarvento.sound && Quarvento.sound.wake() ? 1 : 0;
});

EM_JS(void, reportFault, (const char* where, const char* what), {
  console.error("quarvento, " + UTF8ToString(where) + ": " + UTF8ToString(what));
});

}  // namespace

WebSound* WebSound::instance_ = nullptr;

WebSound::WebSound() : keeper_(kSampleRate, kStalledAfterSeconds) {
  instance_ = this;
  attachToPage();
}

WebSound::~WebSound() {
  if (instance_ != this) return;
  instance_ = nullptr;
  detachFromPage();
}

// Everything runs on the page's one thread: the silent clock is brought up to now here, and
// a full queue waits in the page's own sleep, during which the audio pulls.
std::size_t WebSound::queue(Voice voice, const std::vector<Note>& notes, Queueing how, bool waiting) {
  double now = nowSeconds();
  keeper_.keepTime(now);
  askForAudio(now);
  auto waitForRoom = [this] {
    emscripten_sleep(static_cast<unsigned>(SoundTimeKeeper::kRoomWaitSeconds * 1000));
    keeper_.keepTime(nowSeconds());
  };
  return keeper_.queueNotes(voice, notes, how, now, waiting ? std::function<void()>(waitForRoom) : nullptr);
}

void WebSound::queueNotes(Voice voice, const std::vector<Note>& notes) { queue(voice, notes, Queueing::behind, true); }

void WebSound::replaceNotes(Voice voice, const std::vector<Note>& notes) {
  queue(voice, notes, Queueing::replacing, true);
}

bool WebSound::offerNotes(Voice voice, const std::vector<Note>& notes) {
  Queueing how = voice == Voice::music ? Queueing::behind : Queueing::replacing;
  return queue(voice, notes, how, false) == notes.size();
}

double WebSound::queuedSeconds(Voice voice) {
  double now = nowSeconds();
  keeper_.keepTime(now);
  return keeper_.queuedSeconds(voice, now);
}

std::int64_t WebSound::pullFrames(float* out, int frames, int sampleRate, double now) {
  if (sampleRate != keeper_.sampleRate()) {
    // Audio at another rate than asked takes over once what is queued has played out.
    keeper_.keepTime(now);
    if (keeper_.queuedFrames() > 0) {
      std::fill(out, out + frames, 0.0f);
      return keeper_.queuedFrames();
    }
    keeper_.changeSampleRate(sampleRate);
  }
  keeper_.pull(out, static_cast<std::size_t>(frames), now);
  return keeper_.queuedFrames();
}

void WebSound::audioStopped(double now, bool startingAgain) { keeper_.outputStopped(now, startingAgain); }

void WebSound::askForAudio(double now) {
  if (askPageForAudio() != 0) keeper_.outputStarting(now);
}

}  // namespace quarvento

namespace {

// Nothing thrown may cross into the page: an audio callback, or a test's call, gets
// `failed`, and the fault is told on the browser's console.
template <typename Answer, typename Call>
Answer guarded(const char* where, Answer failed, Call&& call) noexcept {
  try {
    return call();
  } catch (const std::exception& problem) {
    quarvento::reportFault(where, problem.what());
  } catch (...) {
    quarvento::reportFault(where, "eccezione sconosciuta");
  }
  return failed;
}

}  // namespace

// The page's audio callbacks: each pull renders into one buffer kept here.
extern "C" {

// Null when no buffer of that size can be had.
EMSCRIPTEN_KEEPALIVE float* quarvento_web_audio_buffer(int frames) {
  return guarded("audio_buffer", static_cast<float*>(nullptr), [frames] {
    static std::vector<float> buffer;
    buffer.resize(static_cast<std::size_t>(std::max(frames, 1)));
    return buffer.data();
  });
}

// Fills `out` with the next frames; gives 1 while sound is still queued after them.
EMSCRIPTEN_KEEPALIVE int quarvento_web_render_audio(float* out, int frames, int sampleRate) {
  if (frames <= 0) return 0;
  std::fill(out, out + frames, 0.0f);  // silence, whatever happens below
  return guarded("render_audio", 0, [&] {
    quarvento::WebSound* sound = quarvento::WebSound::instance();
    if (sound == nullptr || sampleRate <= 0) return 0;
    return sound->pullFrames(out, frames, sampleRate, quarvento::nowSeconds()) > 0 ? 1 : 0;
  });
}

EMSCRIPTEN_KEEPALIVE void quarvento_web_audio_stopped(int startingAgain) {
  guarded("audio_stopped", 0, [startingAgain] {
    quarvento::WebSound* sound = quarvento::WebSound::instance();
    if (sound != nullptr) sound->audioStopped(quarvento::nowSeconds(), startingAgain != 0);
    return 0;
  });
}

}

// For the tests (Quarvento.sound.program): a music string as the console plays it.
namespace {
std::string testMusic;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE char* quarvento_web_sound_text(int length) {
  return guarded("sound_text", static_cast<char*>(nullptr), [length] {
    testMusic.assign(static_cast<std::size_t>(std::max(length, 0)), ' ');
    return testMusic.data();
  });
}

// Gives the 1-based place of a faulty character, 0 when the string is right, -2 when not all
// its notes fitted: the call comes while the program is suspended, so it never waits for room.
EMSCRIPTEN_KEEPALIVE int quarvento_web_sound_play(int voice) {
  return guarded("sound_play", -1, [voice] {
    quarvento::WebSound* sound = quarvento::WebSound::instance();
    if (sound == nullptr || voice < 0 || voice >= quarvento::kVoiceCount) return -1;
    quarvento::MusicState state;
    quarvento::ParsedMusic parsed = quarvento::parseMusic(testMusic, state);
    if (!sound->offerNotes(static_cast<quarvento::Voice>(voice), parsed.notes)) return -2;
    return parsed.errorPosition + 1;
  });
}

EMSCRIPTEN_KEEPALIVE double quarvento_web_sound_queued_seconds(int voice) {
  return guarded("sound_queued_seconds", -1.0, [voice] {
    quarvento::WebSound* sound = quarvento::WebSound::instance();
    if (sound == nullptr || voice < 0 || voice >= quarvento::kVoiceCount) return -1.0;
    return sound->queuedSeconds(static_cast<quarvento::Voice>(voice));
  });
}

}
