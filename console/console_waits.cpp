// The keyboard and the waits of the console: one waiting policy for every device.

#include <algorithm>
#include <cmath>
#include <limits>

#include "console/console.h"
#include "console/cp437.h"

namespace quarvento {
namespace {

// How long readKey waits for a key before answering none, and how long once nothing has
// happened for a while: a key still ends the wait the moment it comes, so only the
// wake-ups of an idle program grow rarer.
constexpr double kKeyWait = 0.02;
constexpr double kIdleKeyWait = 0.5;
constexpr double kIdleAfter = 2;
// Blinking cells show and hide in turn, each phase this long: about two blinks a second.
constexpr double kBlinkPhase = 0.25;
// At rest nothing animates: this long without a key or a change of the screen, blinking
// cells stay lit until the next one, and nothing wakes the program to blink them.
constexpr double kBlinkRestAfter = 30;
constexpr double kLongestWait = 24 * 3600;
constexpr double kNoDeadline = std::numeric_limits<double>::infinity();
constexpr double kAlreadyPast = -std::numeric_limits<double>::infinity();

Key caseFolded(Key key) { return key.isCharacter() ? Key(cp437::upperCase(key.character())) : key; }

bool sameExceptBlinkPhase(Screen a, const Screen& b) {
  a.blinkHidden = b.blinkHidden;
  return a == b;
}

}  // namespace

bool Console::blinkHiddenAt(double seconds) const {
  return static_cast<long long>(std::floor((seconds - blinkEpoch_) / kBlinkPhase)) % 2 == 1;
}

bool Console::restingAt(double seconds) const { return seconds - lastActivity_ >= kBlinkRestAfter; }

double Console::nextBlinkChange(double seconds) const {
  return blinkEpoch_ + (std::floor((seconds - blinkEpoch_) / kBlinkPhase) + 1) * kBlinkPhase;
}

void Console::show() {
  double now = device_.steadySeconds();
  if (!haveShown_ || !sameExceptBlinkPhase(screen_, shown_)) lastActivity_ = now;
  blinking_ = device_.blinksByRedraw() && screen_.hasBlinkingCells() && !restingAt(now);
  screen_.blinkHidden = blinking_ && blinkHiddenAt(now);
  if (haveShown_ && screen_ == shown_) return;
  shown_ = screen_;
  haveShown_ = true;
  device_.show(screen_);
}

double Console::deadlineAfter(double seconds) {
  if (!(seconds > 0)) seconds = 0;  // NaN too
  return device_.steadySeconds() + std::min(seconds, kLongestWait);
}

void Console::takeEvent(const DeviceEvent& event) {
  switch (event.kind) {
    case DeviceEvent::Kind::key:
      keys_.push_back(TimedKey{.key = event.key, .seconds = event.seconds});
      lastActivity_ = event.seconds;
      break;
    case DeviceEvent::Kind::ended: throw InputEnded{event.signalNumber};
    case DeviceEvent::Kind::resized:  // the device has drawn the screen anew by itself
    case DeviceEvent::Kind::timeout: break;
  }
}

// Sleeps in the device until the deadline, or a key when endOnKey; keys that come are
// queued. Only the blinking of the standard screen wakes it in between.
void Console::waitUntil(double deadline, bool endOnKey) {
  for (;;) {
    if (endOnKey && !keys_.empty()) return;
    double wake = deadline;
    if (blinking_) wake = std::min(wake, nextBlinkChange(device_.steadySeconds()));
    takeEvent(device_.waitForEvent(wake));
    double now = device_.steadySeconds();
    if (blinking_ && (blinkHiddenAt(now) != shown_.blinkHidden || restingAt(now))) show();
    if (now >= deadline) return;
  }
}

Key Console::takeKey() {
  if (keys_.empty()) return {};
  TimedKey next = keys_.front();
  keys_.pop_front();
  lastKeySeconds_ = next.seconds;
  return next.key;
}

// Keys already come are handed on first; otherwise a look at what has come before waiting.
void Console::lookIfNoKey() {
  if (keys_.empty()) waitUntil(kAlreadyPast, false);
}

Key Console::readKey() {
  show();
  lookIfNoKey();
  if (keys_.empty()) {
    bool idle = device_.steadySeconds() - lastActivity_ >= kIdleAfter;
    waitUntil(deadlineAfter(idle ? kIdleKeyWait : kKeyWait), true);
  }
  return takeKey();
}

Key Console::awaitKey() {
  show();
  lookIfNoKey();
  waitUntil(kNoDeadline, true);
  return takeKey();
}

Key Console::awaitChoice(const std::vector<Key>& choices) {
  for (;;) {
    Key key = caseFolded(awaitKey());
    for (Key choice : choices)
      if (key == caseFolded(choice)) return choice;
  }
}

bool Console::keyWaiting() {
  lookIfNoKey();
  return !keys_.empty();
}

bool Console::pauseSeconds(double seconds) {
  show();
  waitUntil(deadlineAfter(seconds), true);
  return !keys_.empty();
}

void Console::sleepSeconds(double seconds) {
  show();
  waitUntil(deadlineAfter(seconds), false);
}

double Console::clockSeconds() { return device_.wallClockSeconds(); }

double Console::steadySeconds() { return device_.steadySeconds(); }

std::string Console::todayDate() { return device_.todayDate(); }

}  // namespace quarvento
