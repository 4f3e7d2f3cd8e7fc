#include "console/storage.h"

#include "console/console_error.h"

namespace quarvento {

bool isUnsafeInFileName(unsigned char c) { return c < 32 || c == 127 || c == '/' || c == '\\'; }

bool isSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  for (unsigned char c : name)
    if (isUnsafeInFileName(c)) return false;
  return true;
}

std::string lockFileNameFor(std::string_view fileName) { return "." + std::string(fileName) + ".lck"; }

void requireSafeFileName(std::string_view name) {
  if (!isSafeFileName(name)) throw ConsoleError(error::kBadFileName, std::string(name));
}

}  // namespace quarvento
