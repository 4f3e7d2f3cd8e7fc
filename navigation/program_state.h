#pragma once
// Everything the running program knows, in one record every screen reads and writes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "keyboard/key_table.h"
#include "pupil/scores_and_settings.h"

namespace quarvento {

enum class Variant { standard, speech };

inline constexpr int kMaxPhrases = 40;

struct LessonPhrases {
  std::vector<std::string> phrases;  // without their quotes, in file order; at most kMaxPhrases
  int phraseCount() const { return static_cast<int>(phrases.size()); }
};

struct ProgramState {
  ProgramState(Console& console, Variant variant) : console(console), variant(variant) {}

  Console& console;
  Variant variant;

  std::string pupilName;        // as typed, code page 437
  std::string archiveFileName;  // the first 8 characters of the name, then ".rec"
  std::int16_t lessonNumber = 0;
  Settings settings;
  ScoreTable scoreTable;
  std::array<std::string, kLessonCount> lessonKeyNames;  // lesson n at n - 1
  KeyTable keyTable{};
  std::string todayText;  // dd/mm/yyyy
  LessonPhrases lessonPhrases;
  std::string phraseFileName;
  std::string currentPhrase;
  float dayBestSpeed = 0;
  int announceLesson = 0;  // speech variant

  bool speech() const { return variant == Variant::speech; }
  int textColour() const { return settings.colourMonitor; }
};

}  // namespace quarvento
