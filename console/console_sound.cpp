#include "console/console.h"

namespace quarvento {

namespace {

// Short enough that a key beep after every right key never holds back a fast typist,
// long enough to be heard as a tone.
constexpr Note kBeep{.frequencyHz = 800, .soundMs = 50, .silenceMs = 0};

// A foreground string returns this close to the end of its last note.
constexpr double kCloseEnoughSeconds = 0.001;

// The notes before a faulty character still sound (and, in foreground, are waited for)
// before the error travels on.
void reportFaultyMusic(const ParsedMusic& parsed) {
  if (parsed.errorPosition >= 0)
    throw ConsoleError(
        error::kIllegalFunctionCall, {},
        "musica non valida al carattere " + formatNumberBare(parsed.errorPosition + 1));
}

}  // namespace

ParsedMusic Console::queueMusic(Voice voice, bool replacing, std::string_view music) {
  ParsedMusic parsed = parseMusic(music, music_);
  if (replacing)
    sound_.replaceNotes(voice, parsed.notes);
  else if (!parsed.notes.empty())
    sound_.queueNotes(voice, parsed.notes);
  return parsed;
}

// Asked again after each wait: a device that was still opening starts a little late.
void Console::waitUntilSounded(Voice voice) {
  for (double remaining = sound_.queuedSeconds(voice); remaining > kCloseEnoughSeconds;
       remaining = sound_.queuedSeconds(voice))
    sleepSeconds(remaining);
}

void Console::playTune(std::string_view music) {
  ParsedMusic parsed = queueMusic(Voice::music, false, music);
  if (!music_.background) waitUntilSounded(Voice::music);
  reportFaultyMusic(parsed);
}

void Console::playTuneInstead(std::string_view music) {
  ParsedMusic parsed = queueMusic(Voice::music, true, music);
  if (!music_.background) waitUntilSounded(Voice::music);
  reportFaultyMusic(parsed);
}

// A clock that passed midnight since the last tone began has left that tone behind.
void Console::playKeyTone(std::string_view music) {
  double now = clockSeconds();
  if (now >= keyToneStart_ && now < keyToneEnd_) return;
  ParsedMusic parsed = queueMusic(Voice::keyTone, true, music);
  double remaining = sound_.queuedSeconds(Voice::keyTone);
  keyToneStart_ = now;
  keyToneEnd_ = now + remaining;
  if (!music_.background && remaining > 0) pauseSeconds(remaining);
  reportFaultyMusic(parsed);
}

void Console::beep() { sound_.replaceNotes(Voice::beep, {kBeep}); }

}  // namespace quarvento
