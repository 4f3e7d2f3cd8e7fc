#include "console/console.h"

namespace quarvento {

void Console::playTune(std::string_view music) {
  ParsedMusic parsed = parseMusic(music, music_);
  if (!parsed.notes.empty()) sound_.queueNotes(parsed.notes);
  if (parsed.errorPosition >= 0) throw ConsoleError(error::kIllegalFunctionCall);
  if (!music_.background) sleepSeconds(sound_.queuedSeconds());
}

void Console::beep() { sound_.queueNotes({Note{.frequencyHz = 800, .soundMs = 250, .silenceMs = 0}}); }

}  // namespace quarvento
