#include "console/storage.h"

#include "console/console_error.h"
#include "console/cp437.h"
#include "text/field_reader.h"

namespace quarvento {

bool isUnsafeInFileName(unsigned char c) { return c < 32 || c == 127 || c == '/' || c == '\\'; }

bool isSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  for (unsigned char c : name)
    if (isUnsafeInFileName(c)) return false;
  return true;
}

std::string lockFileNameFor(std::string_view fileName) {
  return "." + cp437::lowerCase(fileName) + ".lck";
}

bool Storage::acceptsName(std::string_view name) { return isSafeFileName(name); }

std::string Storage::readNewestLines(std::string_view name, std::size_t mostBytes) {
  return std::string(newestLines(readWhole(name), mostBytes));
}

void requireSafeFileName(std::string_view name) {
  if (!isSafeFileName(name)) throw ConsoleError(error::kBadFileName, std::string(name));
}

}  // namespace quarvento
