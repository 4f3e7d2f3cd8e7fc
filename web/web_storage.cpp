/*
 * Keeps the program's files in the browser by way of Quarvento.storage. The constructor hands the
 * page its character tables, name rules and failure numbers; after that an operation turns its
 * code page 437 name into UTF-8 and calls into JavaScript, where the asynchronous calls suspend
 * the program until the page has answered. A negative answer is a negated Failure, which reading,
 * writing, appending and locking turn into a ConsoleError through fail(). Reading takes two steps:
 * jsRead gives the size while the page keeps the bytes, then jsTakeRead copies out the part
 * wanted.
 */
#include "web/web_storage.h"

#include <emscripten.h>

#include <cstdint>
#include <string>

#include "console/console_error.h"
#include "console/cp437.h"
#include "pupil/history_format.h"

namespace quarvento {
namespace {

// What storage.js answers, negated, when an operation fails: the page is handed these
// numbers at start-up, by name (jsAttach), and knows no others.
enum Failure : int {
  // The numbers start at 1 so that a negated failure can never be mistaken for 0, which is an
  // ordinary answer: an empty file, a "no", or a lock not obtained.
  kMissing = 1,
  kQuotaFull = 2,
  kNotAllowed = 3,
  kNotPlainFile = 4,
  kNameRefused = 5,
  kOther = 6,
  kPageFault = 7,  // a fault of storage.js itself, logged on the browser's console
};
// jsAttach has this 7 as a literal and reads codes[0] to codes[6], so a new failure has to be
// added to the enum, here, there and to the constructor's array together.
constexpr int kFailureCount = 7;

// clang-format off
// The page's JavaScript gets UTF-8 names (the file names the terminal programs give) and
// copies of the bytes, taken before it waits: the wasm memory may move meanwhile.
EM_JS(void, jsAttach, (const std::uint32_t* glyphs, const std::uint8_t* unsafe, const std::uint8_t* lowerCase,
                       const char* history, int historyLength, const char* lockStart, int lockStartLength,
                       const char* lockEnd, int lockEndLength, const int* failures), {
  const text = (at, length) => new TextDecoder().decode(HEAPU8.subarray(at, at + length));
  const codes = HEAP32.subarray(failures >> 2, (failures >> 2) + 7);
  Quarvento.storage.attach({
    glyphs: Array.from(HEAPU32.subarray(glyphs >> 2, (glyphs >> 2) + 256)),
    unsafe: Array.from(HEAPU8.subarray(unsafe, unsafe + 256), Boolean),
    lowerCase: Array.from(HEAPU8.subarray(lowerCase, lowerCase + 256)),
    lockName: { start: text(lockStart, lockStartLength), end: text(lockEnd, lockEndLength) },
    historyExtension: text(history, historyLength),
    failure: { missing: codes[0], quotaFull: codes[1], notAllowed: codes[2], notPlainFile: codes[3],
               nameRefused: codes[4], other: codes[5], pageFault: codes[6] },
  });
});

// Gives the file's size in bytes or a negated Failure; the content stays with the page until
// jsTakeRead fetches it.
EM_ASYNC_JS(int, jsRead, (const char* name, int nameLength), {
  return await Quarvento.storage.read(new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength)));
});

// The bytes read last from `from` on; the rest is dropped.
EM_JS(void, jsTakeRead, (char* destination, double from), {
  HEAPU8.set(Quarvento.storage.takeRead().subarray(from), destination);
});

EM_ASYNC_JS(int, jsReplace, (const char* name, int nameLength, const char* bytes, int length), {
  const fileName = new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength));
  return await Quarvento.storage.replace(fileName, HEAPU8.slice(bytes, bytes + length));
});

// The expected size travels as a double, which holds whole numbers exactly up to 2^53, well past
// the range of a 32-bit int.
EM_ASYNC_JS(int, jsAppendAt, (const char* name, int nameLength, double expectedSize, const char* bytes, int length), {
  const fileName = new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength));
  return await Quarvento.storage.appendAt(fileName, expectedSize, HEAPU8.slice(bytes, bytes + length));
});

EM_ASYNC_JS(int, jsExists, (const char* name, int nameLength), {
  return await Quarvento.storage.exists(new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength)));
});

EM_ASYNC_JS(int, jsCanReplace, (const char* name, int nameLength), {
  return await Quarvento.storage.canReplace(new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength)));
});

// Above 0 the answer is the id that jsUnlock wants back; 0 means the lock was not obtained, and
// below 0 is a negated Failure.
EM_ASYNC_JS(int, jsTryLock, (const char* name, int nameLength), {
  return await Quarvento.storage.tryLock(new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength)));
});

EM_JS(void, jsUnlock, (int lockId), {
  Quarvento.storage.unlock(lockId);
});
// clang-format on

enum class Operation { kReading, kWriting };

// The error numbers of the terminal programs, for what the browser said went wrong.
[[noreturn]] void fail(int answer, Operation operation, std::string_view name) {
  std::string file(name);
  // An answer of -2 becomes 2 here, kQuotaFull. kOther has no case of its own and ends in the
  // default with any number outside the enum.
  switch (-answer) {
    case kMissing:  // where a file is being written: the folder itself is gone
      if (operation == Operation::kReading) throw ConsoleError(error::kFileNotFound, file);
      throw ConsoleError(error::kPathNotFound, file, "la cartella della classe non esiste più");
    case kQuotaFull:
      throw ConsoleError(error::kDiskFull, file, "lo spazio del browser per questo sito è esaurito");
    case kNotAllowed:
      throw ConsoleError(error::kPermissionDenied, file, "il browser non permette di usare questo file");
    case kNotPlainFile:
      throw ConsoleError(error::kPathFileAccessError, file,
                         "al suo posto c'è una cartella o un altro oggetto, non un file");
    case kNameRefused:
      throw ConsoleError(error::kBadFileName, file, "il browser non accetta questo nome di file");
    case kPageFault:
      throw ConsoleError(error::kDeviceIoError, file, "errore interno della pagina (sulla console del browser)");
    default:
      throw ConsoleError(error::kDeviceIoError, file, "il browser non è riuscito a usare il file");
  }
}

// Owns one lock id of the page and gives it back on destruction; copying is barred because two
// owners would unlock the same id twice.
class WebLock : public StorageLock {
 public:
  explicit WebLock(int id) : id_(id) {}
  ~WebLock() override { jsUnlock(id_); }
  WebLock(const WebLock&) = delete;
  WebLock& operator=(const WebLock&) = delete;

 private:
  int id_;
};

}  // namespace

WebStorage::WebStorage() {
  // These tables, indexed by code page 437 code, can live on the stack: jsAttach copies them with
  // Array.from before it returns.
  std::uint32_t glyphs[256];
  std::uint8_t unsafe[256];
  std::uint8_t lowerCase[256];
  for (int code = 0; code < 256; ++code) {
    auto character = static_cast<unsigned char>(code);
    glyphs[code] = cp437::toUnicode(character);
    unsafe[code] = isUnsafeInFileName(character);
    // cp437::lowerCase works on strings, so each code goes through a string of one character and
    // the first byte of the result is kept.
    lowerCase[code] = static_cast<unsigned char>(cp437::lowerCase(std::string(1, static_cast<char>(character)))[0]);
  }
  // In the order jsAttach names them.
  const int failures[kFailureCount] = {kMissing, kQuotaFull, kNotAllowed, kNotPlainFile, kNameRefused, kOther, kPageFault};
  jsAttach(glyphs, unsafe, lowerCase, kHistoryExtension.data(), sizeOf(kHistoryExtension), kLockNameStart.data(),
           sizeOf(kLockNameStart), kLockNameEnd.data(), sizeOf(kLockNameEnd), failures);
}

Storage::FileEnd WebStorage::readEnd(std::string_view name, std::size_t count) {
  std::string fileName = cp437::toUtf8(name);
  int size = jsRead(fileName.data(), sizeOf(fileName));
  // The error carries the name as the caller gave it, in code page 437, not the UTF-8 copy. A size
  // of 0 is no failure and gives empty bytes.
  if (size < 0) fail(size, Operation::kReading, name);
  std::size_t whole = static_cast<std::size_t>(size);
  // With 1000 bytes and a count of 128, reading starts at 872; with 50 bytes it starts at 0 and
  // gives all 50. The test keeps the unsigned subtraction from wrapping round.
  std::size_t from = whole > count ? whole - count : 0;
  // jsTakeRead writes everything from `from` to the end and is told no length, so the buffer must
  // hold exactly that many bytes.
  std::string bytes(whole - from, '\0');
  jsTakeRead(bytes.data(), static_cast<double>(from));
  return {.size = whole, .bytes = std::move(bytes)};
}

void WebStorage::writeWhole(std::string_view name, std::string_view bytes) {
  std::string fileName = cp437::toUtf8(name);
  int answer = jsReplace(fileName.data(), sizeOf(fileName), bytes.data(), sizeOf(bytes));
  if (answer < 0) fail(answer, Operation::kWriting, name);
}

bool WebStorage::isThere(std::string_view name) {
  std::string fileName = cp437::toUtf8(name);
  // A negative answer also counts as not there: unlike reading, this question never goes through
  // fail().
  return jsExists(fileName.data(), sizeOf(fileName)) > 0;
}

bool WebStorage::appendAt(std::string_view name, std::size_t expectedSize, std::string_view bytes,
                          std::string_view /*likeName*/) {
  std::string fileName = cp437::toUtf8(name);
  int answer = jsAppendAt(fileName.data(), sizeOf(fileName), static_cast<double>(expectedSize), bytes.data(),
                          sizeOf(bytes));
  if (answer < 0) fail(answer, Operation::kWriting, name);
  // An answer of 0 is passed on as false rather than thrown, so the caller must check the result
  // to know whether the bytes were added.
  return answer > 0;
}

bool WebStorage::mayReplace(std::string_view name) {
  std::string fileName = cp437::toUtf8(name);
  // Failures are folded into false here too.
  return jsCanReplace(fileName.data(), sizeOf(fileName)) > 0;
}

std::unique_ptr<StorageLock> WebStorage::takeLock(std::string_view lockName) {
  std::string fileName = cp437::toUtf8(lockName);
  int answer = jsTryLock(fileName.data(), sizeOf(fileName));
  if (answer < 0) fail(answer, Operation::kWriting, lockName);
  // Null tells the caller that the lock was not obtained; exceptions are kept for negative
  // answers.
  if (answer == 0) return nullptr;
  return std::make_unique<WebLock>(answer);
}

}  // namespace quarvento
