/*
 * Checks names and applies the shared file rules before handing work to the primitives of the
 * concrete storage place. Reads ask for the end of a file with one byte beyond the limit, then
 * judge by its reported whole size. Appends pair a look at the file's end with a conditional
 * write, and start over when another writer got in between.
 */
#include "console/storage.h"

#include <algorithm>

#include "console/console_error.h"
#include "console/cp437.h"
#include "text/field_reader.h"

namespace quarvento {
namespace {

// Writers that keep coming first: after this many changes in a row the append gives up.
constexpr int kAppendAttempts = 5;

bool endsCutShort(const std::string& lastBytes) { return !lastBytes.empty() && lastBytes.back() != '\n'; }

}  // namespace

bool isUnsafeInFileName(unsigned char c) { return c < 32 || c == 127 || c == '/' || c == '\\'; }

bool isSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  // Unsigned, so that code page 437 letters from 128 up do not turn negative and count as below
  // 32.
  for (unsigned char c : name)
    if (isUnsafeInFileName(c)) return false;
  return true;
}

void requireSafeFileName(std::string_view name) {
  if (!isSafeFileName(name)) throw ConsoleError(error::kBadFileName, std::string(name));
}

std::string lockFileNameFor(std::string_view fileName) {
  return std::string(kLockNameStart) + cp437::lowerCase(fileName) + std::string(kLockNameEnd);
}

std::string Storage::readWhole(std::string_view name) {
  requireSafeFileName(name);
  FileEnd end = readEnd(name, kMaxFileBytes + 1);
  if (end.size > kMaxFileBytes) throw ConsoleError(error::kDeviceIoError, std::string(name), "il file è troppo grande");
  return std::move(end.bytes);
}

std::string Storage::readNewestLines(std::string_view name, std::size_t mostBytes) {
  requireSafeFileName(name);
  // One byte more than is kept tells whether the first line kept starts whole.
  FileEnd end = readEnd(name, std::min(mostBytes, kMaxFileBytes) + 1);
  if (end.bytes.size() == end.size && end.size <= mostBytes) return std::move(end.bytes);
  // Keeps the subtraction below from wrapping round at zero.
  if (end.bytes.empty()) return {};
  return std::string(newestLines(end.bytes, std::min(mostBytes, end.bytes.size() - 1)));
}

void Storage::replaceWhole(std::string_view name, std::string_view bytes) {
  requireSafeFileName(name);
  writeWhole(name, bytes);
}

Storage::FileEnd Storage::endToAppendTo(std::string_view name) {
  try {
    return readEnd(name, 1);
  } catch (const ConsoleError& failure) {
    // Only a missing file counts as empty, with size 0; other failures reach the caller.
    if (failure.errorNumber != error::kFileNotFound) throw;
    return {};
  }
}

std::size_t Storage::append(std::string_view name, std::string_view bytes, std::string_view likeName) {
  requireSafeFileName(name);
  requireSafeFileName(likeName);
  for (int attempt = 0; attempt < kAppendAttempts; ++attempt) {
    // Looked up afresh on each attempt, since another writer may have changed both the size and
    // the last byte. With "abc" in the file, adding "x\r\n" writes 5 bytes at size 3 and answers
    // 8.
    FileEnd end = endToAppendTo(name);
    std::string whole = endsCutShort(end.bytes) ? std::string(kLineEnd) : std::string();
    whole += bytes;
    if (appendAt(name, end.size, whole, likeName)) return end.size + whole.size();
  }
  throw ConsoleError(error::kDeviceIoError, std::string(name), "il file continua a cambiare mentre lo scrivo");
}

bool Storage::exists(std::string_view name) { return isSafeFileName(name) && isThere(name); }

bool Storage::canReplace(std::string_view name) { return isSafeFileName(name) && mayReplace(name); }

bool Storage::acceptsName(std::string_view name) { return isSafeFileName(name) && folderTakesName(name); }

std::unique_ptr<StorageLock> Storage::lockFor(std::string_view fileName) {
  requireSafeFileName(fileName);
  std::string lockName = lockFileNameFor(fileName);
  try {
    // Inside the try because the lock's name is 5 characters longer: a file name of 251 gives 256,
    // over the limit, and falls back to locking the file itself.
    requireSafeFileName(lockName);
    return takeLock(lockName);
  } catch (const ConsoleError&) {
    if (!isThere(fileName) || !mayReplace(fileName)) throw;
    return takeLock(fileName);
  }
}

}  // namespace quarvento
