/*
 * Plays a script of keys and time steps against a simulated clock and records the notes asked for.
 * Keys and time steps share one queue, so their order holds; reading a key or waiting takes from
 * its front, and a time step taken moves the clock. Notes get their start times from that same
 * clock, with one running end per voice.
 */
#include "console/headless_device.h"

#include <algorithm>

namespace quarvento {

void HeadlessDevice::type(std::string_view text) {
  for (char c : text) script_.emplace_back(std::string(1, c));
}

void HeadlessDevice::press(std::string key) { script_.emplace_back(std::move(key)); }

void HeadlessDevice::elapse(double seconds) { script_.emplace_back(Elapse{seconds}); }

void HeadlessDevice::show(const Screen& screen) { shown_ = screen; }

std::string HeadlessDevice::nextKey() {
  if (script_.empty()) throw ScriptEnded();
  Event event = std::move(script_.front());
  script_.pop_front();
  if (const Elapse* elapse = std::get_if<Elapse>(&event)) {
    clock_ += elapse->seconds;
    // Empty means that time passed instead of a key; awaitKey then asks again.
    return {};
  }
  return std::get<std::string>(event);
}

std::string HeadlessDevice::awaitKey() {
  for (;;) {
    std::string key = nextKey();
    if (!key.empty()) return key;
  }
}

// Only a key at the head of the script is waiting; scripted time has not passed yet.
std::string HeadlessDevice::waitingKey() {
  if (script_.empty() || !std::holds_alternative<std::string>(script_.front())) return {};
  std::string key = std::get<std::string>(std::move(script_.front()));
  script_.pop_front();
  return key;
}

// Scripted time passes during the wait; a key after it ends the wait there.
void HeadlessDevice::waitForKey(double seconds) {
  double remaining = std::max(0.0, seconds);
  while (!script_.empty()) {
    if (std::holds_alternative<std::string>(script_.front())) return;
    Elapse& elapse = std::get<Elapse>(script_.front());
    if (elapse.seconds > remaining) {
      // A wait of 2 s against a scripted 5 s leaves 3 s in the script and moves the clock by 2.
      elapse.seconds -= remaining;
      break;
    }
    remaining -= elapse.seconds;
    clock_ += elapse.seconds;
    script_.pop_front();
  }
  clock_ += remaining;
}

void HeadlessDevice::sleep(double seconds) { clock_ += std::max(0.0, seconds); }

void HeadlessDevice::queueNotes(Voice voice, const std::vector<Note>& notes) {
  double start = std::max(clock_, soundEnd(voice));
  for (const Note& note : notes) {
    played_.push_back(PlayedNote{.note = note, .startSeconds = start, .voice = voice});
    start += (note.soundMs + note.silenceMs) / 1000;
  }
  soundEnd(voice) = start;
}

void HeadlessDevice::replaceNotes(Voice voice, const std::vector<Note>& notes) {
  std::erase_if(played_, [&](const PlayedNote& played) {
    return played.voice == voice && played.startSeconds >= clock_;
  });
  for (PlayedNote& played : played_) {
    double soundedMs = (clock_ - played.startSeconds) * 1000;
    if (played.voice != voice || soundedMs >= played.note.soundMs + played.note.silenceMs) continue;
    // A note of 300 ms sound and 50 ms silence keeps 100 and 0 when cut after 100 ms, 300 and 20
    // when cut after 320.
    played.note.soundMs = std::min(played.note.soundMs, soundedMs);
    played.note.silenceMs = soundedMs - played.note.soundMs;
  }
  // Brings the voice's end back to now, or queueNotes would start the new notes after the dropped
  // ones.
  soundEnd(voice) = std::min(soundEnd(voice), clock_);
  queueNotes(voice, notes);
}

double HeadlessDevice::queuedSeconds(Voice voice) { return std::max(0.0, soundEnd(voice) - clock_); }

}  // namespace quarvento
