/*
 * Turns dates into day numbers so that they compare as plain integers, reads the teacher's goal
 * from text and judges results against it. readClassGoal checks each value through wholeNumber or
 * dayNumber and gives either a complete goal or a message, never both. goalReachedInTable finds
 * the first day with a result that meetsGoal accepts, in the form goalStateOn takes as reachedOn.
 * No state is kept between calls.
 */
#include "pupil/class_goal.h"

#include <charconv>
#include <vector>

#include "pupil/result_validity.h"

namespace quarvento {
namespace {

// Howard Hinnant's days-from-civil, for the proleptic Gregorian calendar.
int daysFromCivil(int year, int month, int day) {
  // Years are counted from March, so that the leap day falls last and cannot shift the months
  // before it; January and February go to the year before.
  year -= month <= 2;
  int era = (year >= 0 ? year : year - 399) / 400;
  int yearOfEra = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 0 for March, 31 for
  // April, 61 for May.
  int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 400 years make 146097 days; 719468 moves day 0 from 1 March of year 0 to 1 January 1970.
  return era * 146097 + dayOfEra - 719468;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// The number must take up the whole text: "12a", " 12", "+12" and a value too large for int all
// give nothing. A minus sign is accepted, so callers check the range.
std::optional<int> wholeNumber(std::string_view text) {
  int value = 0;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// The length and the slashes are tested first so that the substr positions exist, and the month
// before daysInMonth uses it as an index. 29/02/2023 gives nothing, as does a year before 1900.
std::optional<int> dayNumber(std::string_view date) {
  if (date.size() != 10 || date[2] != '/' || date[5] != '/') return std::nullopt;
  std::optional<int> day = wholeNumber(date.substr(0, 2)), month = wholeNumber(date.substr(3, 2)),
                     year = wholeNumber(date.substr(6, 4));
  if (!day || !month || !year || *year < 1900 || *month < 1 || *month > 12 || *day < 1 ||
      *day > daysInMonth(*year, *month))
    return std::nullopt;
  return daysFromCivil(*year, *month, *day);
}

std::string dateOfDay(int days) {
  days += 719468;
  // Rounds down for negative numbers too, so that dayOfEra stays between 0 and 146096.
  int era = (days >= 0 ? days : days - 146096) / 146097;
  int dayOfEra = days - era * 146097;
  // The corrections take out the leap days: day 1460, the last of the fourth year, would otherwise
  // give year 4 in place of 3.
  int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int monthIndex = (5 * dayOfYear + 2) / 153;
  int day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  int month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  int year = yearOfEra + era * 400 + (month <= 2);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", day, month, year);
  return text;
}

// Stops at the first bad line. A setting given twice keeps its last value.
ClassGoalReading readClassGoal(std::string_view text) {
  std::optional<int> lesson, speed, lastDay;
  std::size_t lineNumber = 0;
  auto problemAt = [&](const std::string& what) {
    return ClassGoalReading{.goal = std::nullopt,
                            .problem = "obiettivo.txt, riga " + std::to_string(lineNumber) + ": " + what};
  };
  // A UTF-8 byte order mark left in place would become part of the first name, or hide a # at the
  // start.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Blank and # lines count too, so that the number in a message is the one an editor shows.
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    std::size_t separator = line.find_first_of(":=");
    if (separator == std::string_view::npos) return problemAt("manca \":\" tra il nome e il valore");
    std::string name = lowered(trimmed(line.substr(0, separator)));
    std::string_view value = trimmed(line.substr(separator + 1));
    if (name == "lezione") {
      lesson = wholeNumber(value);
      if (!lesson || *lesson < 1 || *lesson > kLessonCount) return problemAt("la lezione va da 1 a 28");
    } else if (name == "velocità" || name == "velocita") {
      speed = wholeNumber(value);
      if (!speed || *speed <= 0) return problemAt("la velocità è un numero di battute al minuto");
    } else if (name == "entro") {
      lastDay = dayNumber(value);
      if (!lastDay) return problemAt("la data va scritta GG/MM/AAAA");
    } else {
      return problemAt("\"" + name + "\" non è lezione, velocità o entro");
    }
  }
  if (!lesson || !speed || !lastDay) {
    return {.goal = std::nullopt, .problem = "obiettivo.txt: servono lezione, velocità ed entro"};
  }
  return {.goal = ClassGoal{.lesson = *lesson, .speed = *speed, .lastDay = *lastDay}, .problem = {}};
}

std::string classGoalText(const ClassGoal& goal) {
  return "lezione " + std::to_string(goal.lesson) + " a " + std::to_string(goal.speed) +
         " battute al minuto entro il " + dateOfDay(goal.lastDay);
}

// The last day itself is still in time.
GoalState goalStateOn(const ClassGoal& goal, std::optional<int> reachedOn, int today) {
  if (reachedOn) return *reachedOn <= goal.lastDay ? GoalState::reached : GoalState::late;
  return today <= goal.lastDay ? GoalState::notYet : GoalState::missed;
}

bool meetsGoal(const ClassGoal& goal, int lesson, double speed) {
  return lesson >= goal.lesson && speed >= goal.speed && isHumanResult(static_cast<float>(speed));
}

// The table is ordered by speed, not by date, so every row is looked at. A row whose date
// dayNumber refuses, such as the blank one of an unfilled row, is passed over.
std::optional<int> goalReachedInTable(const ClassGoal& goal, const ScoreTable& table) {
  std::optional<int> first;
  for (const ScoreEntry& entry : table) {
    std::optional<int> day = dayNumber(entry.date);
    if (day && meetsGoal(goal, entry.lesson, entry.speed) && (!first || *day < *first)) first = day;
  }
  return first;
}

}  // namespace quarvento
