/*
 * Words a console failure twice: as two code page 437 lines for the screen, and as a UTF-8 report.
 * Both take those lines from failureLines, so they agree.
 */
#include "runner/failure_path.h"

#include "console/cp437.h"
#include "session/failure_location.h"

namespace quarvento {

std::array<std::string, 2> failureLines(const ConsoleError& failure) {
  // Location 0 means that none was recorded, and kElsewhere is shown instead.
  int where = failure.location != 0 ? failure.location : location::kElsewhere;
  return {" errore n." + formatNumber(failure.errorNumber), "alla riga n." + formatNumber(where)};
}

std::string failureReport(const ConsoleError& failure, bool withFailureLines) {
  std::string report;
  if (withFailureLines)
    for (const std::string& line : failureLines(failure)) report += cp437::toUtf8(line) + "\n";
  // The explanation and the detail are added without conversion, unlike the file name, so they
  // must already be UTF-8.
  report += errorExplanation(failure.errorNumber) + "\n";
  if (!failure.fileName.empty()) report += "File: " + cp437::toUtf8(failure.fileName) + "\n";
  if (!failure.detail.empty()) report += failure.detail + "\n";
  return report;
}

void fatalError(Console& console, const ConsoleError& failure) {
  for (const std::string& line : failureLines(failure)) console.printLine(line);
  console.show();
}

}  // namespace quarvento
