// Both programs in a browser tab: the page says which (window.QuarventoPage.variant).
// The end of the program, or its failure, goes to the page, which offers to start again.

#include <emscripten.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "navigation/navigation.h"
#include "userdata/user_archive.h"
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

void programEnded(const char* state, const std::string& report = {}) {
  quarvento_js_program_ended(state, report.c_str());
}

void runInPage() {
  Variant variant = quarvento_js_is_speech() ? Variant::speech : Variant::standard;
  WebDevice device(variant == Variant::speech ? WebStyle::speech : WebStyle::standard);
  std::unique_ptr<Storage> storage;
  std::optional<WebSound> sound;
  std::optional<Console> console;
  std::optional<ProgramState> state;
  WebSpeaker speaker;
  try {
    storage = storageForPage();
    sound.emplace();
    console.emplace(device, *sound, *storage);
    state.emplace(*console, variant);
    state->session.edition = Edition::browser;
    state->session.dsaAsked = quarvento_js_dsa_asked() != 0;
    state->session.speaker = &speaker;
    runProgram(*state);
    programEnded("ended");
  } catch (const ConsoleError& failure) {
    if (state) fatalError(*state, failure);
    programEnded("failed", failureReport(failure));
  } catch (const InputEnded&) {
    programEnded("ended");
  } catch (const std::exception& unexpected) {
    programEnded("failed",
                 std::string("Quarvento si è fermato per un errore imprevisto: ") + unexpected.what());
  } catch (...) {
    programEnded("failed", "Quarvento si è fermato per un errore imprevisto.");
  }
}

}  // namespace

int main() {
  runInPage();
  return 0;
}
