/*
 * Reads the system's real-time clock, converts it to local time and gives it as seconds of the day
 * or as date text. Both date forms share the same helpers and differ only in order and separator.
 */
#include "console/local_clock.h"

#include <ctime>

namespace quarvento {
namespace {

// Keeps the last two digits, zero-padded: 7 gives "07". Expects n not negative.
std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; }

std::tm localToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string fourDigitYear(const std::tm& date) {
  int year = date.tm_year + 1900;
  // 2026 is put together from 20 and 26.
  return twoDigits(year / 100) + twoDigits(year % 100);
}

}  // namespace

double localSecondsSinceMidnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string localDateText() {
  std::tm today = localToday();
  return twoDigits(today.tm_mon + 1) + "-" + twoDigits(today.tm_mday) + "-" + fourDigitYear(today);
}

std::string localDateDayFirst() {
  std::tm today = localToday();
  return twoDigits(today.tm_mday) + "/" + twoDigits(today.tm_mon + 1) + "/" + fourDigitYear(today);
}

}  // namespace quarvento
