#include "console/console.h"

namespace quarvento {

namespace {

// Short enough that a key beep after every right key never holds back a fast typist,
// long enough to be heard as a tone.
constexpr Note kBeep{.frequencyHz = 800, .soundMs = 50, .silenceMs = 0};

// A foreground string returns this close to the end of its last note.
constexpr double kCloseEnoughSeconds = 0.001;

}  // namespace

void Console::playTune(std::string_view music) { playOn(Voice::music, false, music); }

void Console::playTuneInstead(std::string_view music) { playOn(Voice::music, true, music); }

void Console::playKeyTone(std::string_view music) { playOn(Voice::keys, true, music); }

void Console::beep() { sound_.replaceNotes(Voice::keys, {kBeep}); }

// The notes before a faulty character still sound (and, in foreground, are waited for)
// before the error travels on.
void Console::playOn(Voice voice, bool replacing, std::string_view music) {
  ParsedMusic parsed = parseMusic(music, music_);
  if (replacing)
    sound_.replaceNotes(voice, parsed.notes);
  else if (!parsed.notes.empty())
    sound_.queueNotes(voice, parsed.notes);
  // Asked again after each wait: a device that was still opening starts a little late.
  if (!music_.background)
    for (double remaining = sound_.queuedSeconds(voice); remaining > kCloseEnoughSeconds;
         remaining = sound_.queuedSeconds(voice))
      sleepSeconds(remaining);
  if (parsed.errorPosition >= 0)
    throw ConsoleError(
        error::kIllegalFunctionCall, {},
        "musica non valida al carattere " + formatNumberBare(parsed.errorPosition + 1));
}

}  // namespace quarvento
