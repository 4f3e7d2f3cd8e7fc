/*
 * Feeds a program scripted keys and scripted time, and records the notes it plays. waitForEvent()
 * uses up the script from the front, moving the steady clock as it goes; queueNotes() and
 * replaceNotes() read that clock to place notes and to cut them. Each voice has its own end time,
 * from which its next notes follow on.
 */
#include "tests/support/headless_device.h"

#include <algorithm>
#include <cmath>

namespace quarvento {

void HeadlessDevice::type(std::string_view text) {
  for (char c : text) script_.emplace_back(Key(c));
}

void HeadlessDevice::press(Key key) { script_.emplace_back(key); }

void HeadlessDevice::elapse(double seconds) { script_.emplace_back(Elapse{std::max(0.0, seconds)}); }

void HeadlessDevice::stepWallClock(double seconds) { script_.emplace_back(WallClockStep{seconds}); }

void HeadlessDevice::show(const Screen& screen) {
  shown_ = screen;
  if (watchedRow_ == 0) return;
  std::string text = screen.rowText(watchedRow_);
  // On a blank row nothing is found, and npos + 1 wraps to 0, so the whole text goes.
  text.erase(text.find_last_not_of(' ') + 1);
  if (rowTexts_.empty() || rowTexts_.back() != text) rowTexts_.push_back(text);
}

void HeadlessDevice::advance(double seconds) {
  steady_ += seconds;
  wallClock_ += seconds;
}

bool HeadlessDevice::endsInput(double deadline) const {
  return script_.empty() && (std::isinf(deadline) || deadline <= steady_);
}

// Scripted time passes up to the deadline; a key comes when the script reaches it.
DeviceEvent HeadlessDevice::waitForEvent(double deadline) {
  ++waits_;
  while (!script_.empty()) {
    Event& next = script_.front();
    if (const Key* key = std::get_if<Key>(&next)) {
      DeviceEvent event = DeviceEvent::keyTyped(*key, steady_);
      script_.pop_front();
      return event;
    }
    if (const WallClockStep* step = std::get_if<WallClockStep>(&next)) {
      wallClock_ += step->seconds;
      script_.pop_front();
      continue;
    }
    Elapse& elapse = std::get<Elapse>(next);
    // Zero for a deadline already past, so a pending elapse times out without moving the clock;
    // infinite for a wait without a deadline, which lets the elapse run out.
    double available = std::max(0.0, deadline - steady_);
    if (elapse.seconds > available) {
      advance(available);
      // The rest stays in the script for the next wait: 5 s met by a deadline 2 s away leaves 3 s.
      elapse.seconds -= available;
      return DeviceEvent::timedOut();
    }
    advance(elapse.seconds);
    script_.pop_front();
  }
  if (endsInput(deadline)) return DeviceEvent::inputEnded();
  advance(std::max(0.0, deadline - steady_));
  return DeviceEvent::timedOut();
}

void HeadlessDevice::queueNotes(Voice voice, const std::vector<Note>& notes) {
  double start = std::max(steady_, soundEnd(voice));
  for (const Note& note : notes) {
    played_.push_back(PlayedNote{.note = note, .startSeconds = start, .voice = voice});
    start += (note.soundMs + note.silenceMs) / 1000;
  }
  soundEnd(voice) = start;
}

// Only the notes after those that have ended are looked at: a run of thousands of keys, each
// with its tone, went over every note of the run at every key.
void HeadlessDevice::replaceNotes(Voice voice, const std::vector<Note>& notes) {
  auto hasEnded = [&](const PlayedNote& played) {
    // A note starting exactly now has not ended, even at zero length, as the erase in
    // replaceNotes() may still drop it.
    return played.startSeconds < steady_ &&
           (steady_ - played.startSeconds) * 1000 >= played.note.soundMs + played.note.silenceMs;
  };
  while (ended_ < played_.size() && hasEnded(played_[ended_])) ++ended_;
  auto live = [&] { return played_.begin() + static_cast<std::ptrdiff_t>(ended_); };
  played_.erase(std::remove_if(live(), played_.end(),
                               [&](const PlayedNote& played) {
                                 return played.voice == voice && played.startSeconds >= steady_;
                               }),
                played_.end());
  for (auto played = live(); played != played_.end(); ++played) {
    double soundedMs = (steady_ - played->startSeconds) * 1000;
    // Ended notes can still turn up here, since `ended_` stops at the first unfinished note of
    // either voice.
    if (played->voice != voice || soundedMs >= played->note.soundMs + played->note.silenceMs) continue;
    played->note.soundMs = std::min(played->note.soundMs, soundedMs);
    // With 400 ms of sound and 100 of silence, a cut at 450 ms leaves 400 and 50; a cut at 150 ms
    // leaves 150 and 0.
    played->note.silenceMs = soundedMs - played->note.soundMs;
  }
  // Without this the new notes would start where the dropped ones would have ended.
  soundEnd(voice) = std::min(soundEnd(voice), steady_);
  queueNotes(voice, notes);
}

double HeadlessDevice::queuedSeconds(Voice voice) { return std::max(0.0, soundEnd(voice) - steady_); }

}  // namespace quarvento
