/*
 * Passes UTF-8 text to the page's voice by pointer and length, since a string_view need not end in
 * a zero; without a voice, nothing happens.
 */
#include "web/web_speaker.h"

#include <emscripten.h>

#include <string>

namespace quarvento {
namespace {

// clang-format off
EM_JS(void, quarvento_js_say, (const char* text, int length), {
  if (Quarvento.voice) Quarvento.voice.say(new TextDecoder().decode(HEAPU8.subarray(text, text + length)));
});
// clang-format on

}  // namespace

void WebSpeaker::say(std::string_view utf8Text) {
  quarvento_js_say(utf8Text.data(), static_cast<int>(utf8Text.size()));
}

}  // namespace quarvento
