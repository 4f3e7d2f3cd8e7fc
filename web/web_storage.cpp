#include "web/web_storage.h"

#include <emscripten.h>

#include <cstdint>
#include <string>

#include "console/console_error.h"
#include "console/cp437.h"
#include "pupil/history_format.h"

namespace quarvento {
namespace {

// The same limit as the terminal programs': an archive is a few kilobytes.
constexpr int kMaxFileBytes = 16 * 1024 * 1024;

// What storage.js answers, negated, when an operation fails: the page is handed these
// numbers at start-up, by name (jsAttach), and knows no others.
enum Failure : int {
  kMissing = 1,
  kQuotaFull = 2,
  kNotAllowed = 3,
  kNotPlainFile = 4,
  kNameRefused = 5,
  kOther = 6,
  kPageFault = 7,  // a fault of storage.js itself, logged on the browser's console
};

// clang-format off
// The page's JavaScript gets UTF-8 names (the file names the terminal programs give) and
// copies of the bytes, taken before it waits: the wasm memory may move meanwhile.
EM_JS(void, jsAttach, (const std::uint32_t* glyphs, const std::uint8_t* unsafe, const char* history, int historyLength,
                       const int* failures), {
  const codes = HEAP32.subarray(failures >> 2, (failures >> 2) + 7);
  Quarvento.storage.attach({
    glyphs: Array.from(HEAPU32.subarray(glyphs >> 2, (glyphs >> 2) + 256)),
    unsafe: Array.from(HEAPU8.subarray(unsafe, unsafe + 256), Boolean),
    historyExtension: new TextDecoder().decode(HEAPU8.subarray(history, history + historyLength)),
    failure: { missing: codes[0], quotaFull: codes[1], notAllowed: codes[2], notPlainFile: codes[3],
               nameRefused: codes[4], other: codes[5], pageFault: codes[6] },
  });
});

EM_ASYNC_JS(int, jsRead, (const char* name, int nameLength), {
  return await Quarvento.storage.read(new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength)));
});

EM_JS(void, jsTakeRead, (char* destination), {
  HEAPU8.set(Quarvento.storage.takeRead(), destination);
});

EM_JS(void, jsDropRead, (), {
  Quarvento.storage.takeRead();
});

EM_ASYNC_JS(int, jsReplace, (const char* name, int nameLength, const char* bytes, int length), {
  const fileName = new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength));
  return await Quarvento.storage.replace(fileName, HEAPU8.slice(bytes, bytes + length));
});

EM_ASYNC_JS(double, jsAppend, (const char* name, int nameLength, const char* bytes, int length,
                               const char* lineEnd, int lineEndLength), {
  const fileName = new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength));
  return await Quarvento.storage.append(fileName, HEAPU8.slice(bytes, bytes + length),
                                        HEAPU8.slice(lineEnd, lineEnd + lineEndLength));
});

EM_ASYNC_JS(int, jsExists, (const char* name, int nameLength), {
  return await Quarvento.storage.exists(new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength)));
});

EM_ASYNC_JS(int, jsCanReplace, (const char* name, int nameLength), {
  return await Quarvento.storage.canReplace(new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength)));
});

EM_ASYNC_JS(int, jsTryLock, (const char* name, int nameLength), {
  return await Quarvento.storage.tryLock(new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength)));
});

EM_JS(void, jsUnlock, (int lockId), {
  Quarvento.storage.unlock(lockId);
});
// clang-format on

int sizeOf(std::string_view text) { return static_cast<int>(text.size()); }

enum class Operation { kReading, kWriting };

// The error numbers of the terminal programs, for what the browser said went wrong.
[[noreturn]] void fail(int answer, Operation operation, std::string_view name) {
  std::string file(name);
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
  std::uint32_t glyphs[256];
  std::uint8_t unsafe[256];
  for (int code = 0; code < 256; ++code) {
    glyphs[code] = cp437::toUnicode(static_cast<std::uint8_t>(code));
    unsafe[code] = isUnsafeInFileName(static_cast<unsigned char>(code));
  }
  // In the order jsAttach names them.
  const int failures[] = {kMissing, kQuotaFull, kNotAllowed, kNotPlainFile, kNameRefused, kOther, kPageFault};
  jsAttach(glyphs, unsafe, kHistoryExtension.data(), sizeOf(kHistoryExtension), failures);
}

std::string WebStorage::readWhole(std::string_view name) {
  requireSafeFileName(name);
  std::string fileName = cp437::toUtf8(name);
  int size = jsRead(fileName.data(), sizeOf(fileName));
  if (size < 0) fail(size, Operation::kReading, name);
  if (size > kMaxFileBytes) {
    jsDropRead();
    throw ConsoleError(error::kDeviceIoError, std::string(name), "il file è troppo grande");
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  jsTakeRead(bytes.data());
  return bytes;
}

void WebStorage::replaceWhole(std::string_view name, std::string_view bytes) {
  requireSafeFileName(name);
  std::string fileName = cp437::toUtf8(name);
  int answer = jsReplace(fileName.data(), sizeOf(fileName), bytes.data(), sizeOf(bytes));
  if (answer < 0) fail(answer, Operation::kWriting, name);
}

bool WebStorage::exists(std::string_view name) {
  if (!isSafeFileName(name)) return false;
  std::string fileName = cp437::toUtf8(name);
  return jsExists(fileName.data(), sizeOf(fileName)) > 0;
}

std::size_t WebStorage::append(std::string_view name, std::string_view bytes, std::string_view likeName) {
  requireSafeFileName(name);
  requireSafeFileName(likeName);
  // A file whose last line was cut short gets its line end before the new bytes.
  constexpr std::string_view kLineEnd = "\r\n";
  std::string fileName = cp437::toUtf8(name);
  double size = jsAppend(fileName.data(), sizeOf(fileName), bytes.data(), sizeOf(bytes), kLineEnd.data(),
                         sizeOf(kLineEnd));
  if (size < 0) fail(static_cast<int>(size), Operation::kWriting, name);
  return static_cast<std::size_t>(size);
}

bool WebStorage::canReplace(std::string_view name) {
  if (!isSafeFileName(name)) return false;
  std::string fileName = cp437::toUtf8(name);
  return jsCanReplace(fileName.data(), sizeOf(fileName)) > 0;
}

std::unique_ptr<StorageLock> WebStorage::tryLock(std::string_view lockName) {
  requireSafeFileName(lockName);
  std::string fileName = cp437::toUtf8(lockName);
  int answer = jsTryLock(fileName.data(), sizeOf(fileName));
  if (answer < 0) fail(answer, Operation::kWriting, lockName);
  if (answer == 0) return nullptr;
  return std::make_unique<WebLock>(answer);
}

}  // namespace quarvento
