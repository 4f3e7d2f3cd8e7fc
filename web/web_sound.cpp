#include "web/web_sound.h"

#include <emscripten.h>

#include <algorithm>

namespace quarvento {
namespace {

double nowSeconds() { return emscripten_get_now() / 1000; }

double secondsOf(const std::vector<Note>& notes) {
  double ms = 0;
  for (const Note& note : notes)
    ms += std::min(note.soundMs, kLongestNoteMs) + std::min(note.silenceMs, kLongestNoteMs);
  return ms / 1000;
}

}  // namespace

void WebSound::queueNotes(Voice voice, const std::vector<Note>& notes) {
  endOf(voice) = std::max(endOf(voice), nowSeconds()) + secondsOf(notes);
}

void WebSound::replaceNotes(Voice voice, const std::vector<Note>& notes) {
  endOf(voice) = nowSeconds() + secondsOf(notes);
}

double WebSound::queuedSeconds(Voice voice) { return std::max(0.0, endOf(voice) - nowSeconds()); }

}  // namespace quarvento
