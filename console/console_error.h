#pragma once

#include <stdexcept>
#include <string>

namespace quarvento {

// Error numbers of the console run time.
namespace error {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace error

// The one exception a console failure travels as, up to the program's failure path.
struct ConsoleError : std::runtime_error {
  ConsoleError(int number, std::string file = {}, std::string why = {})
      : std::runtime_error("errore " + std::to_string(number)),
        errorNumber(number),
        fileName(std::move(file)),
        detail(std::move(why)) {}

  int errorNumber;
  std::string fileName;  // code page 437, empty when no file is concerned
  std::string detail;    // plain Italian, what went wrong beyond the number
  int location = 0;      // where in the program, set by the code that knows
};

// A plain Italian sentence (UTF-8, for standard error) for an error number.
std::string errorExplanation(int errorNumber);

}  // namespace quarvento
