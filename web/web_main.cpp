// Both programs in a browser tab: the page says which (window.QuarventoPage.variant).
// The end of the program, or its failure, goes to the page, which offers to start again.

#include <emscripten.h>

#include <memory>
#include <optional>

#include "console/console.h"
#include "navigation/navigation.h"
#include "runner/run_ending.h"
#include "web/web_device.h"
#include "web/web_sound.h"
#include "web/web_speaker.h"
#include "web/web_dav_storage.h"

namespace {

using namespace quarvento;

// clang-format off
EM_JS(int, quarvento_js_is_speech, (), {
  return window.QuarventoPage && window.QuarventoPage.variant === "speech" ? 1 : 0;
});
// index.html?dsa=1 starts as `quarvento --dsa` does.
EM_JS(int, quarvento_js_dsa_asked, (), {
  return new URLSearchParams(location.search).get("dsa") === "1" ? 1 : 0;
});
// How the program ended: "ended" or "failed", with the report in UTF-8 (may be empty).
EM_JS(void, quarvento_js_program_ended, (const char* state, const char* report), {
  Quarvento.page.programEnded(UTF8ToString(state), UTF8ToString(report));
});
// clang-format on

void runInPage() {
  Variant variant = quarvento_js_is_speech() ? Variant::speech : Variant::standard;
  WebDevice device(variant == Variant::speech ? WebStyle::speech : WebStyle::standard);
  std::unique_ptr<Storage> storage;
  std::optional<WebSound> sound;
  std::optional<Console> console;
  std::optional<ProgramState> state;
  WebSpeaker speaker;
  RunEnding ending;
  try {
    storage = storageForPage();
    sound.emplace();
    console.emplace(device, *sound, *storage);
    state.emplace(*console, variant);
    state->session.edition = Edition::browser;
    state->session.dsaAsked = quarvento_js_dsa_asked() != 0;
    state->session.speaker = &speaker;
    runProgram(*state);
  } catch (...) {
    // The page shows the report over the screen, which it hides: the lines go in the report.
    ending = endingOfFailure(state ? &*console : nullptr, false);
  }
  quarvento_js_program_ended(ending.failed ? "failed" : "ended", ending.report.c_str());
}

}  // namespace

int main() {
  runInPage();
  return 0;
}
