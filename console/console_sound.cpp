#include "console/console.h"

namespace quarvento {

namespace {

// Short enough that a key beep after every right key never holds back a fast typist,
// long enough to be heard as a tone.
constexpr Note kBeep{.frequencyHz = 800, .soundMs = 50, .silenceMs = 0};

}  // namespace

ParsedMusic Console::queueMusic(std::string_view music) {
  ParsedMusic parsed = parseMusic(music, music_);
  if (!parsed.notes.empty()) sound_.queueNotes(parsed.notes);
  return parsed;
}

namespace {

// The notes before a faulty character still sound (and, in foreground, are waited for)
// before the error travels on.
void reportFaultyMusic(const ParsedMusic& parsed) {
  if (parsed.errorPosition >= 0)
    throw ConsoleError(
        error::kIllegalFunctionCall, {},
        "musica non valida al carattere " + formatNumberBare(parsed.errorPosition + 1));
}

}  // namespace

void Console::playTune(std::string_view music) {
  ParsedMusic parsed = queueMusic(music);
  if (!music_.background) {
    double remaining = sound_.queuedSeconds();
    if (remaining > 0) sleepSeconds(remaining);
  }
  reportFaultyMusic(parsed);
}

// A clock that passed midnight since the last tone began has left that tone behind.
void Console::playKeyTone(std::string_view music) {
  double now = clockSeconds();
  if (now >= keyToneStart_ && now < keyToneEnd_) return;
  ParsedMusic parsed = queueMusic(music);
  double remaining = sound_.queuedSeconds();
  keyToneStart_ = now;
  keyToneEnd_ = now + remaining;
  if (!music_.background && remaining > 0) pauseSeconds(remaining);
  reportFaultyMusic(parsed);
}

// Never waited for, whatever the mode: the keystroke loop goes on while it sounds.
void Console::beep() { sound_.queueNotes({kBeep}); }

}  // namespace quarvento
