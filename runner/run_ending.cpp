/*
 * Turns the exception being handled into the run's exit status and closing report, writing a
 * console failure on the screen first.
 */
#include "runner/run_ending.h"

#include <exception>

#include "console/device.h"
#include "runner/failure_path.h"

namespace quarvento {

RunEnding endingOfFailure(Console* screen, bool screenStaysAfterEnd) {
  try {
    // Rethrows the current exception to sort it by type, so this must be called from inside a
    // catch block; without an active exception the program terminates.
    throw;
  } catch (const ConsoleError& failure) {
    if (screen != nullptr) {
      try {
        fatalError(*screen, failure);
      } catch (...) {  // a screen that fails too must not lose the report
      }
    }
    return {.failed = true, .exitStatus = 1,
            .report = failureReport(failure, !(screen != nullptr && screenStaysAfterEnd))};
  } catch (const InputEnded& ending) {
    // Follows the shell's convention for a signal: 15 gives status 143.
    return {.failed = false, .exitStatus = 128 + ending.signalNumber, .report = {}};
  } catch (const DeviceUnavailable& unavailable) {
    return {.failed = true, .exitStatus = 1, .report = std::string(unavailable.what()) + "\n"};
  } catch (const std::exception& unexpected) {
    return {.failed = true, .exitStatus = 1,
            .report = std::string("Quarvento si è fermato per un errore imprevisto: ") + unexpected.what() + "\n"};
  } catch (...) {
    return {.failed = true, .exitStatus = 1, .report = "Quarvento si è fermato per un errore imprevisto.\n"};
  }
}

}  // namespace quarvento
