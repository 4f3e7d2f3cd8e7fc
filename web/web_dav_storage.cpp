/*
 * Keeps the pupils' files in a folder on a WebDAV server, through the page's JavaScript, and turns
 * the answers that report failure into ConsoleError. Two copies are remembered by file name: seen_
 * holds the bytes last known on the server, base_ the bytes the program last read or wrote. Where
 * they differ, someone else has changed the file, and writeWhole merges or refuses before
 * replacing. A replace that meets a newer version answers kConflict; refresh then renews seen_
 * alone, so the difference stays visible to the next attempt.
 */
#include "web/web_dav_storage.h"

#include <emscripten.h>

#include "console/console_error.h"
#include "console/cp437.h"
#include "pupil/archive_merge.h"
#include "pupil/dsa_mode.h"
#include "web/web_storage.h"

namespace quarvento {
namespace {

// Writers that keep coming first: after this many new versions in a row the pupil is told.
constexpr int kWriteAttempts = 5;
constexpr std::string_view kArchiveExtension = ".rec";

// What dav.js answers, negated, besides the HTTP statuses: handed to it at start-up, by name
// (jsDavAttach), and none other. A version changed meanwhile is told as the server would.
constexpr int kNoFolder = 1;
constexpr int kDavPageFault = 2;  // a fault of dav.js itself, logged on the browser's console
constexpr int kConflict = 412;

// clang-format off
EM_JS(int, jsDavActive, (), {
  return Quarvento.dav && Quarvento.dav.active ? 1 : 0;
});

EM_ASYNC_JS(int, jsDavAttach, (int noFolder, int pageFault, int changed), {
  return await Quarvento.dav.attach({ noFolder, pageFault, changed });
});

// Answers the size in bytes, or a negated code. The bytes wait on the JavaScript side for
// jsDavTakeRead, because the caller can only make room once it knows the size.
EM_ASYNC_JS(int, jsDavRead, (const char* name, int nameLength), {
  return await Quarvento.dav.read(new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength)));
});

EM_JS(void, jsDavTakeRead, (char* destination), {
  HEAPU8.set(Quarvento.dav.takeRead(), destination);
});

// The bytes are copied out with slice, not viewed with subarray, because the request outlives this
// call's first step and must not depend on the program's memory meanwhile.
EM_ASYNC_JS(int, jsDavReplace, (const char* name, int nameLength, const char* bytes, int length), {
  const fileName = new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength));
  return await Quarvento.dav.replace(fileName, HEAPU8.slice(bytes, bytes + length));
});

EM_ASYNC_JS(int, jsDavKind, (const char* name, int nameLength), {
  return await Quarvento.dav.kind(new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength)));
});

EM_ASYNC_JS(int, jsDavTryLock, (const char* name, int nameLength), {
  return await Quarvento.dav.tryLock(new TextDecoder().decode(HEAPU8.subarray(name, name + nameLength)));
});

EM_JS(void, jsDavUnlock, (int lockId), {
  Quarvento.dav.unlock(lockId);
});

// Counts UTF-8 bytes, not JavaScript characters: "più" is 3 characters but 4 bytes.
// jsDavFolderNameCopy writes that many, with no closing zero.
EM_JS(int, jsDavFolderNameLength, (), {
  return new TextEncoder().encode(Quarvento.dav.folderName).length;
});

EM_JS(void, jsDavFolderNameCopy, (char* destination), {
  HEAPU8.set(new TextEncoder().encode(Quarvento.dav.folderName), destination);
});
// clang-format on

enum class DavOperation { kReading, kWriting, kOpening };

std::string folderName() {
  std::string name(static_cast<std::size_t>(jsDavFolderNameLength()), '\0');
  jsDavFolderNameCopy(name.data());
  return name;
}

// Each answer of the server in the pupil's words, as the terminal's error numbers.
[[noreturn]] void failWithServerAnswer(int answer, DavOperation operation, std::string_view name) {
  std::string file(name);
  int status = -answer;
  std::string code = " (" + std::to_string(status) + ")";
  switch (status) {
    case kNoFolder:
      throw ConsoleError(error::kPathNotFound, file,
                         "l'indirizzo della cartella della classe non è valido: controlla ?cartella= nell'indirizzo");
    case 401:
    case 403:
      throw ConsoleError(error::kPermissionDenied, file,
                         "il server della scuola non permette di usare la cartella della classe" + code +
                             ": chiedi all'insegnante");
    case 404:
    // On a read the file itself is missing, and readUserArchive takes that error number as a pupil
    // without an archive. On a write or at the opening it is the folder that is missing, which
    // must not look like a new pupil.
    case 409:
      if (operation == DavOperation::kReading) throw ConsoleError(error::kFileNotFound, file);
      throw ConsoleError(error::kPathNotFound, file,
                         "la cartella della classe «" + folderName() + "» non c'è sul server della scuola" + code);
    case 405:
    case 501:
      throw ConsoleError(error::kPathFileAccessError, file,
                         "la cartella «" + folderName() + "» non è una cartella WebDAV del server della scuola" +
                             code + ": chiedi al tecnico della scuola");
    case 423:
      throw ConsoleError(error::kFileAlreadyOpen, file,
                         "il file è bloccato sul server da un altro computer" + code);
    case 507:
      throw ConsoleError(error::kDiskFull, file,
                         "il disco del server della scuola è pieno" + code + ": avvisa l'insegnante");
    case kDavPageFault:
      throw ConsoleError(error::kDeviceIoError, file, "errore interno della pagina (sulla console del browser)");
    // A replace brings its conflict here only after writeWhole has used up its attempts; appendAt
    // answers false instead.
    case kConflict:
      throw ConsoleError(error::kDeviceIoError, file,
                         "il file continua a cambiare sul server mentre lo salvo" + code);
    default:
      throw ConsoleError(error::kDeviceIoError, file,
                         "il server della scuola ha risposto con un errore" + code);
  }
}

// Owns one lock taken by jsDavTryLock and gives it back when destroyed. It cannot be copied, or
// the same id would be unlocked twice.
class DavLock : public StorageLock {
 public:
  explicit DavLock(int id) : id_(id) {}
  ~DavLock() override { jsDavUnlock(id_); }
  DavLock(const DavLock&) = delete;
  DavLock& operator=(const DavLock&) = delete;

 private:
  int id_;
};

bool isArchive(std::string_view name) { return name.ends_with(kArchiveExtension); }

// The DSA mode's file holds one choice, the pupil's latest, made on this screen just now.
bool isDsaMode(std::string_view name) { return name.ends_with(kDsaModeExtension); }

// What dav.js says a name of the folder's listing is.
enum class Kind { kNone = 0, kFile = 1, kFolder = 2 };

Kind kindInFolder(std::string_view name) {
  std::string fileName = cp437::toUtf8(name);
  int kind = jsDavKind(fileName.data(), sizeOf(fileName));
  if (kind < 0) failWithServerAnswer(kind, DavOperation::kReading, name);
  return static_cast<Kind>(kind);
}

// The pointer leads into the map itself: it lasts until that entry is erased, and an assignment to
// the entry changes what it shows. Null means the name is not known, which differs from a known
// empty file.
const std::string* find(const std::map<std::string, std::string, std::less<>>& known, std::string_view name) {
  auto found = known.find(name);
  return found == known.end() ? nullptr : &found->second;
}

}  // namespace

WebDavStorage::WebDavStorage() {
  int answer = jsDavAttach(kNoFolder, kDavPageFault, kConflict);
  if (answer < 0) failWithServerAnswer(answer, DavOperation::kOpening, "");
}

// Leaves base_ alone on purpose: setting it here would hide another writer's change, and the next
// writeWhole would overwrite it. Answers false when the server has no such file.
bool WebDavStorage::refresh(std::string_view name) {
  std::string fileName = cp437::toUtf8(name);
  int size = jsDavRead(fileName.data(), sizeOf(fileName));
  if (size == -404) {
    seen_.erase(std::string(name));
    return false;
  }
  if (size < 0) failWithServerAnswer(size, DavOperation::kReading, name);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  jsDavTakeRead(bytes.data());
  seen_[std::string(name)] = std::move(bytes);
  return true;
}

Storage::FileEnd WebDavStorage::readEnd(std::string_view name, std::size_t count) {
  if (!refresh(name)) {
    base_.erase(std::string(name));
    throw ConsoleError(error::kFileNotFound, std::string(name));
  }
  const std::string& bytes = seen_[std::string(name)];
  // The whole file becomes the base even when only its end is handed out, since later comparisons
  // are between whole files. With 100 bytes and a count of 30 the answer starts at byte 70; with a
  // count of 200 it is the entire file.
  base_[std::string(name)] = bytes;
  std::size_t from = bytes.size() > count ? bytes.size() - count : 0;
  return {.size = bytes.size(), .bytes = bytes.substr(from)};
}

// Settles what to write when the server's copy (seen) is not the one the program started from
// (base). Equal bytes and the DSA choice need no merge; an archive is merged from the three
// versions. Whatever cannot be merged throws, so nothing is sent.
std::string WebDavStorage::laidOver(std::string_view name, const std::string* base, std::string_view ours,
                                    const std::string& seen) {
  if (seen == ours || isDsaMode(name)) return std::string(ours);
  if (isArchive(name)) {
    // An archive this page never read is one someone else made meanwhile: theirs stays.
    if (!base) return seen;
    if (std::optional<std::string> merged = mergeArchives(*base, ours, seen)) return *merged;
  }
  throw ConsoleError(error::kPathFileAccessError, std::string(name),
                     "un altro programma ha cambiato il file sul server nel frattempo: "
                     "per non cancellare il suo lavoro, le tue modifiche non sono state salvate");
}

void WebDavStorage::writeWhole(std::string_view name, std::string_view ours) {
  std::string fileName = cp437::toUtf8(name);
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    // Looked up again at each attempt, because refresh may have replaced or erased the entry. If
    // the file has vanished, seen is null and ours is written as it stands.
    const std::string* seen = find(seen_, name);
    const std::string* base = find(base_, name);
    bool diverged = seen && (!base || *seen != *base);
    std::string bytes = diverged ? laidOver(name, base, ours, *seen) : std::string(ours);
    // The server already holds the result, so no request is sent.
    if (diverged && bytes == *seen) {
      base_[std::string(name)] = std::string(ours);
      return;
    }
    int answer = jsDavReplace(fileName.data(), sizeOf(fileName), bytes.data(), sizeOf(bytes));
    if (answer >= 0) {
      seen_[std::string(name)] = bytes;
      // The base is ours, not the merged bytes, because the program still works from ours. Say A
      // was written as the merged M: a later write of B finds M differing from A and merges again.
      // With M as the base, B would go out plain and drop the other writer's part.
      base_[std::string(name)] = std::string(ours);
      return;
    }
    if (answer != -kConflict) failWithServerAnswer(answer, DavOperation::kWriting, name);
    refresh(name);
  }
  failWithServerAnswer(-kConflict, DavOperation::kWriting, name);
}

bool WebDavStorage::isThere(std::string_view name) { return kindInFolder(name) != Kind::kNone; }

// The file is sent again whole with the new bytes at its end. False means nothing was added,
// because the known copy is not of the expected size or the server's version has changed; an
// unknown file counts as size 0.
bool WebDavStorage::appendAt(std::string_view name, std::size_t expectedSize, std::string_view bytes,
                             std::string_view /*likeName*/) {
  const std::string* seen = find(seen_, name);
  std::string whole = seen ? *seen : std::string();
  if (whole.size() != expectedSize) return false;
  whole += bytes;
  std::string fileName = cp437::toUtf8(name);
  int answer = jsDavReplace(fileName.data(), sizeOf(fileName), whole.data(), sizeOf(whole));
  if (answer == -kConflict) {
    // The renewed copy gives endToAppendTo the new size for another try.
    refresh(name);
    return false;
  }
  if (answer < 0) failWithServerAnswer(answer, DavOperation::kWriting, name);
  // Copied before the next line moves whole away.
  base_[std::string(name)] = whole;
  seen_[std::string(name)] = std::move(whole);
  return true;
}

// Asks the server only when no copy is known; an outdated copy shows up as a conflict in appendAt.
// A file of "ab" and a newline gives size 3 and the newline alone; a missing or empty one gives
// size 0 and no bytes.
Storage::FileEnd WebDavStorage::endToAppendTo(std::string_view name) {
  if (!find(seen_, name)) refresh(name);
  const std::string* seen = find(seen_, name);
  if (!seen) return {};
  return {.size = seen->size(), .bytes = seen->empty() ? std::string() : seen->substr(seen->size() - 1)};
}

// A name not yet in the folder may be written too; only a folder of that name stands in the way.
bool WebDavStorage::mayReplace(std::string_view name) { return kindInFolder(name) != Kind::kFolder; }

// Null means the lock was not obtained, while a failing server throws, so the caller can tell the
// two apart.
std::unique_ptr<StorageLock> WebDavStorage::takeLock(std::string_view lockName) {
  std::string fileName = cp437::toUtf8(lockName);
  int answer = jsDavTryLock(fileName.data(), sizeOf(fileName));
  if (answer < 0) failWithServerAnswer(answer, DavOperation::kWriting, lockName);
  if (answer == 0) return nullptr;
  return std::make_unique<DavLock>(answer);
}

// When the class folder is active but cannot be attached, the constructor's error goes to the
// caller; there is no fall back to WebStorage.
std::unique_ptr<Storage> storageForPage() {
  if (jsDavActive()) return std::make_unique<WebDavStorage>();
  return std::make_unique<WebStorage>();
}

}  // namespace quarvento
