#pragma once
// The local wall clock and today's date, as every device tells them to the console
// (Device::wallClockSeconds and Device::todayDate).

#include <string>

namespace quarvento {

// Seconds since local midnight, with their fraction.
double localSecondsSinceMidnight();
// Today's local date as mm-dd-yyyy.
std::string localDateText();

}  // namespace quarvento
