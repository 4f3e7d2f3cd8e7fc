#pragma once
// The local wall clock and today's date, once for the whole program: every device tells
// them to the console (Device::wallClockSeconds and Device::todayDate), and the register
// sees its classes from today.

#include <string>

namespace quarvento {

// Seconds since local midnight, with their fraction.
double localSecondsSinceMidnight();
// Today's local date as mm-dd-yyyy, as the archives keep dates...
std::string localDateText();
// ...and as dd/mm/yyyy, as the register shows them.
std::string localDateDayFirst();

}  // namespace quarvento
