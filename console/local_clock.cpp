#include "console/local_clock.h"

#include <ctime>

namespace quarvento {
namespace {

std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; }

}  // namespace

double localSecondsSinceMidnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string localDateText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  int year = local.tm_year + 1900;
  return twoDigits(local.tm_mon + 1) + "-" + twoDigits(local.tm_mday) + "-" + twoDigits(year / 100) +
         twoDigits(year % 100);
}

}  // namespace quarvento
