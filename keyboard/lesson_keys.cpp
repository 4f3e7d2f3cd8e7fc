#include "keyboard/lesson_keys.h"

#include <string_view>

#include "console/colours.h"
#include "keyboard/key_names.h"

namespace quarvento {

using namespace colour;

namespace {

constexpr std::string_view kOneKeyLeadIn = "si introduce il tasto: ";
constexpr std::string_view kFirstLessonLeadIn = "si introducono i tasti:";
constexpr std::string_view kKnownLeadIn = "tasti noti:";

// The new key of a lesson as the pupil reads it: its character, or the name of the Shift or
// Enter key that lessons 26 to 28 introduce.
std::string newKeyText(int lesson) {
  switch (lesson) {
    case kRightShiftLesson: return "maiusc.destro";
    case kLeftShiftLesson: return "maiusc.sinistro";
    case kEnterLesson: return "invio (immiss)";
    default: return newKey(lesson);
  }
}

// Lead-ins in the text colour, keys in red.
void showStandard(const ProgramState& state) {
  Console& console = state.session.console;
  int lesson = state.pupil.lessonNumber;
  auto keysLine = [&](std::string_view leadIn, std::string_view keys) {
    console.print(leadIn);
    console.setColour(kRed, kWhite, kBlue);
    console.printLine(keys);
    console.setColour(state.pupil.settings.textColour(), kWhite, kBlue);
  };
  if (lesson == 1) {
    keysLine(kFirstLessonLeadIn, "asdfl <spazio>");
    return;
  }
  keysLine(kOneKeyLeadIn, newKeyText(lesson));
  if (lesson <= kLastLetterLesson) keysLine(kKnownLeadIn, knownKeys(lesson));
}

}  // namespace

std::string spokenLessonKeys(int lesson) {
  if (lesson == 1) return spacedKeys(knownKeys(1)) + " spazio";
  std::string key = newKey(lesson);
  return key.empty() ? newKeyText(lesson) : spokenKeyName(key);
}

namespace {

// Plain lines for the synthesiser, keys named or spaced so that none is read as a word;
// the new key in blue while the lesson is announced.
void showSpeech(const ProgramState& state) {
  Console& console = state.session.console;
  int lesson = state.pupil.lessonNumber;
  if (lesson == 1) {
    console.print(kFirstLessonLeadIn);
    console.printLine(spokenLessonKeys(1));
    return;
  }
  console.setColour(state.session.announceLesson == 1 ? kBlue : kRed, kWhite);
  console.print(kOneKeyLeadIn);
  console.printLine(spokenLessonKeys(lesson));
  console.setColour(kRed, kWhite);
  if (lesson > kLastLetterLesson) return;
  // Spaced, the keys of the later lessons take two rows, the blank one included.
  std::string known = std::string(kKnownLeadIn) + spacedKeys(knownKeys(lesson));
  if (static_cast<int>(known.size()) < console.width()) console.printLine("");  // one row
  console.printLine(known);
}

}  // namespace

void showLessonKeys(const ProgramState& state) {
  if (state.session.speech())
    showSpeech(state);
  else
    showStandard(state);
}

}  // namespace quarvento
