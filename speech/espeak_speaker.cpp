#include "speech/espeak_speaker.h"

#include <dlfcn.h>
#include <espeak-ng/speak_lib.h>

#include <mutex>
#include <string>
#include <vector>

namespace quarvento {
namespace {

// The few calls used, found in the library once it is loaded.
struct EspeakLibrary {
  int (*initialize)(espeak_AUDIO_OUTPUT, int, const char*, int) = nullptr;
  espeak_ERROR (*setVoiceByName)(const char*) = nullptr;
  void (*setSynthCallback)(t_espeak_callback*) = nullptr;
  espeak_ERROR (*setParameter)(espeak_PARAMETER, int, int) = nullptr;
  espeak_ERROR (*synth)(const void*, size_t, unsigned int, espeak_POSITION_TYPE, unsigned int,
                        unsigned int, unsigned int*, void*) = nullptr;
  int sampleRate = 0;
};

// A slower pace than espeak's usual 175 words a minute, for a pupil who reads with effort.
constexpr int kWordsPerMinute = 140;

std::vector<float>* collected = nullptr;  // filled by the callback during one synth call

int collect(short* wave, int count, espeak_EVENT*) {
  if (wave != nullptr && collected != nullptr)
    for (int i = 0; i < count; ++i) collected->push_back(static_cast<float>(wave[i]) / 32768.0f);
  return 0;
}

const EspeakLibrary* loadEspeak() {
  static const EspeakLibrary* loaded = []() -> const EspeakLibrary* {
    void* handle = dlopen("libespeak-ng.so.1", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    static EspeakLibrary library;
    bool found = true;
    auto take = [&](auto& call, const char* name) {
      call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(handle, name));
      found = found && call != nullptr;
    };
    take(library.initialize, "espeak_Initialize");
    take(library.setVoiceByName, "espeak_SetVoiceByName");
    take(library.setSynthCallback, "espeak_SetSynthCallback");
    take(library.setParameter, "espeak_SetParameter");
    take(library.synth, "espeak_Synth");
    if (!found) return nullptr;
    // Synchronous: the samples come back to the callback, never to an audio device of its own.
    library.sampleRate = library.initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (library.sampleRate <= 0 || library.setVoiceByName("it") != EE_OK) return nullptr;
    library.setParameter(espeakRATE, kWordsPerMinute, 0);
    library.setSynthCallback(collect);
    return &library;
  }();
  return loaded;
}

std::mutex synthesising;  // the library keeps one state for the whole process

}  // namespace

void EspeakSpeaker::say(std::string_view utf8Text) {
  std::vector<float> samples;
  {
    std::lock_guard lock(synthesising);
    const EspeakLibrary* espeak = loadEspeak();
    if (espeak == nullptr || utf8Text.empty()) return;
    std::string text(utf8Text);
    collected = &samples;
    espeak->synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    collected = nullptr;
  }
  output_.queueSamples(samples, loadEspeak()->sampleRate);
}

}  // namespace quarvento
