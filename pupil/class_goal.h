#pragma once
// School dates as day numbers, and the class's goal: a lesson to reach at a speed by a date,
// set by the teacher in a small text file in the class's folder.
//
// The file is obiettivo.txt (UTF-8 or Latin-1, given here as UTF-8), one setting a line as "name: value" (or
// "name = value"); blank lines and lines starting with # are left out:
//   lezione: 12           the lesson to reach, 1 to 28
//   velocità: 150         keystrokes a minute, in a valid result at that lesson or a later one
//   entro: 31/01/2027     the last day, dd/mm/yyyy
// "velocita" is read as "velocità"; every setting is needed.

#include <optional>
#include <string>
#include <string_view>

#include "pupil/pupil_record.h"

namespace quarvento {

inline constexpr std::string_view kClassGoalFileName = "obiettivo.txt";

// Days since 1 January 1970 of a dd/mm/yyyy date; nothing when it is no real date.
std::optional<int> dayNumber(std::string_view ddmmyyyy);
// dd/mm/yyyy of a day number.
std::string dateOfDay(int day);

struct ClassGoal {
  int lesson = 0;
  int speed = 0;
  int lastDay = 0;  // day number
};

struct ClassGoalReading {
  std::optional<ClassGoal> goal;
  std::string problem;  // in Italian, when the file is there but cannot be used
};

ClassGoalReading readClassGoal(std::string_view utf8Text);

// "lezione 12 a 150 battute al minuto entro il 31/01/2027"
std::string classGoalText(const ClassGoal& goal);

enum class GoalState { reached, late, notYet, missed };

// reachedOn: the first day of a valid result that met the goal, if any.
GoalState goalStateOn(const ClassGoal& goal, std::optional<int> reachedOn, int today);

// Whether a result meets the goal (its speed a person's, at the lesson or after it).
bool meetsGoal(const ClassGoal& goal, int lesson, double speed);

// The first day a result of the table met the goal.
std::optional<int> goalReachedInTable(const ClassGoal& goal, const ScoreTable& table);

}  // namespace quarvento
