#include "posix_storage/posix_storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>
#include <random>
#include <utility>

#include "console/console_error.h"
#include "console/cp437.h"
#include "text/field_reader.h"

namespace quarvento {
namespace {

// The mode of a new file before the umask, which the kernel applies as it creates it.
constexpr mode_t kNewFileMode = 0666;
constexpr int kTemporaryNameTries = 100;
constexpr std::size_t kTemporarySuffixLength = 6;
constexpr std::time_t kTemporaryKeptSeconds = 3600;

int errorNumberFor(int systemError) {
  switch (systemError) {
    case ENOENT: return error::kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return error::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::kDiskFull;
    case ENAMETOOLONG:
    case EINVAL: return error::kBadFileName;
    case EISDIR:
    case ENOTDIR:
    case ELOOP: return error::kPathFileAccessError;
    default: return error::kDeviceIoError;
  }
}

[[noreturn]] void fail(int systemError, std::string_view name) {
  throw ConsoleError(errorNumberFor(systemError), std::string(name));
}

// Closes on every way out of the scope that opened it.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  int get() const { return fd_; }
  // Closes now, for a caller who must know whether the close failed.
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string randomSuffix() {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::string suffix(kTemporarySuffixLength, ' ');
  for (char& c : suffix) c = kLetters[pick(generator)];
  return suffix;
}

struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};
using Folder = std::unique_ptr<DIR, CloseFolder>;

Folder openFolder() { return Folder(::opendir(".")); }

// The name of a file as the folder holds it. The program writes names composed (NFC, as
// the code page gives them); some systems and copy tools write the same letters decomposed
// ("Nicolo" and a combining accent), and such a file is found all the same.
std::string diskName(std::string_view cp437Name) {
  std::string composed = cp437::toUtf8(cp437Name);
  bool plain = std::all_of(composed.begin(), composed.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  struct stat info {};
  if (plain || ::lstat(composed.c_str(), &info) == 0 || errno != ENOENT) return composed;
  Folder folder = openFolder();
  if (!folder) return composed;
  while (const dirent* entry = ::readdir(folder.get()))
    if (cp437::composedUtf8(entry->d_name) == composed) return entry->d_name;
  return composed;
}

// The temporary files of rewrites: "." + the file's name + "." + six letters or digits, for
// the only files the program rewrites (archives, histories, lesson files).
bool isTemporaryName(std::string_view name) {
  static constexpr std::string_view kRewritten[] = {".rec.", ".sto.", ".fra."};
  if (name.size() < 1 + 4 + 1 + kTemporarySuffixLength || name.front() != '.') return false;
  std::string_view suffix = name.substr(name.size() - kTemporarySuffixLength);
  if (!std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      }))
    return false;
  std::string kind(name.substr(name.size() - kTemporarySuffixLength - 5, 5));
  for (char& c : kind) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return std::find(std::begin(kRewritten), std::end(kRewritten), kind) != std::end(kRewritten);
}

// A new hidden file beside `path`, created with the mode of a new file: the kernel applies
// the umask, which the program never changes (other threads may be creating files too).
int createTemporary(const std::string& path, std::string& temporary) {
  for (int tries = 0; tries < kTemporaryNameTries; ++tries) {
    temporary = "." + path + "." + randomSuffix();
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    kNewFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

struct AppendTarget {
  int fd = -1;
  bool created = false;  // made for this append
};

// Opens a file to append to, creating it when missing: with the mode, owner and group of
// `like` where there is one and the system lets it (a file the teacher shares with the
// class stays shared), else with the mode of any new file.
AppendTarget openToAppend(const std::string& path, const std::string& likePath) {
  for (int tries = 0; tries < 2; ++tries) {
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT) return {.fd = fd};
    struct stat like {};
    bool hasLike = ::stat(likePath.c_str(), &like) == 0 && S_ISREG(like.st_mode);
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                hasLike ? 0600 : kNewFileMode);
    if (fd < 0 && errno == EEXIST) continue;  // another program made it meanwhile
    if (fd >= 0 && hasLike) {
      ::fchmod(fd, like.st_mode & 07777);
      if (::fchown(fd, like.st_uid, like.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), like.st_gid);
    }
    return {.fd = fd, .created = fd >= 0};
  }
  return {};
}

// What a file's replacement must keep of it.
struct OldFile {
  bool exists = false;
  struct stat info {};
};

OldFile oldFileAt(const std::string& path, std::string_view name) {
  OldFile old;
  if (::lstat(path.c_str(), &old.info) != 0) {
    if (errno != ENOENT) fail(errno, name);
    return old;
  }
  // A symbolic link is replaced by a file of its own; what it points at is never touched.
  if (S_ISLNK(old.info.st_mode)) return old;
  old.exists = true;
  if (!S_ISREG(old.info.st_mode))
    throw ConsoleError(error::kPathFileAccessError, std::string(name),
                       "al suo posto c'è una cartella, un collegamento o un altro oggetto, non un file");
  // A file the user may not write stays as it is, even in a folder the user may write.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
    throw ConsoleError(error::kPermissionDenied, std::string(name), "il file è protetto in scrittura");
  return old;
}

// The new file takes the old one's mode, owner and group; false when they cannot be kept
// (another user's file, which only its owner or root may give away). A file system that
// keeps no modes or owners (FAT answers ENOSYS) has nothing to keep: the rename goes ahead.
bool takeOver(int fd, const OldFile& old) {
  if (!old.exists) return true;
  // The program owns the new file, so a refusal can only say the system has no modes.
  if (::fchmod(fd, old.info.st_mode & 07777) != 0) return true;
  if (old.info.st_uid == ::geteuid() && old.info.st_gid == ::getegid()) return true;
  if (::fchown(fd, old.info.st_uid, old.info.st_gid) != 0)
    return errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP;
  return ::fchmod(fd, old.info.st_mode & 07777) == 0;  // chown clears set-id bits
}

// Where the folder may not be written, or the owner not be kept: the file written over in
// place, whole, then cut to its new length and flushed.
void rewriteInPlace(const std::string& path, std::string_view bytes, std::string_view name) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.get() < 0) fail(errno, name);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw ConsoleError(error::kPathFileAccessError, std::string(name), "non è un file ordinario");
  bool written = writeAll(file.get(), bytes) &&
                 ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) == 0 &&
                 ::fsync(file.get()) == 0;
  if (!written || !file.close()) fail(errno, name);
}

// A rename is lasting only once the folder itself is on the disk.
void syncFolder() {
  FileDescriptor folder(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
}

bool isFolderRefusal(int systemError) {
  return systemError == EACCES || systemError == EPERM || systemError == EROFS;
}

[[noreturn]] void failWriting(int systemError, std::string_view name) {
  if (systemError == ENOENT)
    throw ConsoleError(error::kPathNotFound, std::string(name), "la cartella di lavoro non esiste più");
  fail(systemError, name);
}

// What a folder answers when it refuses a name itself, not the right to write (exFAT
// answers ENOENT, fusefat EPERM, the kernel's vfat EINVAL).
bool isNameRefusal(int systemError) {
  return systemError == ENOENT || systemError == EPERM || systemError == EINVAL ||
         systemError == EILSEQ || systemError == ENAMETOOLONG;
}

// A plain file opened to read, following no symbolic link and never blocking at the open
// (a FIFO in a file's place must not hold the program).
FileDescriptor openToRead(const std::string& path, std::string_view name, struct stat& info) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.get() < 0) {
    if (errno == ELOOP)
      throw ConsoleError(error::kPathFileAccessError, std::string(name),
                         "al suo posto c'è un collegamento simbolico, non un file");
    fail(errno, name);
  }
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw ConsoleError(error::kPathFileAccessError, std::string(name),
                       "al suo posto c'è una cartella o un altro oggetto, non un file");
  return file;
}

// The bytes from `offset` on, at most `largest` of them.
std::string readFrom(int fd, off_t offset, std::size_t largest, std::string_view name) {
  std::string content;
  char buffer[8192];
  while (content.size() < largest) {
    std::size_t wanted = std::min(sizeof buffer, largest - content.size());
    ssize_t got = ::pread(fd, buffer, wanted, offset + static_cast<off_t>(content.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(errno, name);
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

class FlockLock : public StorageLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}

 private:
  FileDescriptor fd_;  // closing it gives the lock back
};

}  // namespace

Storage::FileEnd PosixStorage::readEnd(std::string_view name, std::size_t count) {
  struct stat info {};
  FileDescriptor file = openToRead(diskName(name), name, info);
  off_t from = std::max<off_t>(0, info.st_size - static_cast<off_t>(count));
  std::string bytes = readFrom(file.get(), from, count, name);
  // A file that grew meanwhile counts as large as what was found of it.
  std::size_t size = std::max(static_cast<std::size_t>(info.st_size), static_cast<std::size_t>(from) + bytes.size());
  return {.size = size, .bytes = std::move(bytes)};
}

void PosixStorage::writeWhole(std::string_view name, std::string_view bytes) {
  std::string path = diskName(name);
  OldFile old = oldFileAt(path, name);
  std::string temporary;
  FileDescriptor file(createTemporary(path, temporary));
  if (file.get() < 0) {
    if (old.exists && isFolderRefusal(errno)) return rewriteInPlace(path, bytes, name);
    failWriting(errno, name);
  }
  if (!takeOver(file.get(), old)) {
    ::unlink(temporary.c_str());
    return rewriteInPlace(path, bytes, name);
  }
  bool written = writeAll(file.get(), bytes) && ::fsync(file.get()) == 0;
  int saved = errno;
  if (!file.close() && written) {
    written = false;
    saved = errno;
  }
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    if (written) saved = errno;
    ::unlink(temporary.c_str());
    // A sticky folder lets only the owner replace a file: writing it in place still works.
    if (written && old.exists && isFolderRefusal(saved)) return rewriteInPlace(path, bytes, name);
    failWriting(saved, name);
  }
  syncFolder();
}

bool PosixStorage::mayReplace(std::string_view name) {
  std::string path = diskName(name);
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0)
    return S_ISREG(info.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
  return ::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

bool PosixStorage::appendAt(std::string_view name, std::size_t expectedSize, std::string_view bytes,
                            std::string_view likeName) {
  std::string path = diskName(name);
  AppendTarget target = openToAppend(path, diskName(likeName));
  FileDescriptor file(target.fd);
  if (file.get() < 0) fail(errno, name);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw ConsoleError(error::kPathFileAccessError, std::string(name), "non è un file ordinario");
  if (static_cast<std::size_t>(info.st_size) != expectedSize) {
    if (target.created) ::unlink(path.c_str());
    return false;
  }
  // fusefat refuses (EPERM) a write at the end of a file whose end was not read through the
  // same descriptor first.
  char last = 0;
  if (info.st_size > 0) (void)::pread(file.get(), &last, 1, info.st_size - 1);
  if (!writeAll(file.get(), bytes)) {
    // Half a line would stay unreadable for ever: the file goes back to its old length.
    int saved = errno;
    if (target.created)
      ::unlink(path.c_str());
    else
      (void)::ftruncate(file.get(), info.st_size);
    fail(saved, name);
  }
  return true;
}

bool PosixStorage::folderTakesName(std::string_view name) {
  std::string path = diskName(name);
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return true;
  // A temporary file of the same name asks the folder itself; the file is never made empty.
  std::string probe;
  FileDescriptor file(createTemporary(path, probe));
  if (file.get() < 0) {
    int refusal = errno;
    // A folder removed under the program answers as exFAT does to a name it refuses.
    struct stat folder {};
    bool folderGone = ::stat(".", &folder) != 0 || folder.st_nlink == 0;
    return !isNameRefusal(refusal) || (refusal == ENOENT && folderGone);
  }
  ::unlink(probe.c_str());
  return true;
}

void PosixStorage::removeOldTemporaries() {
  Folder folder = openFolder();
  if (!folder) return;
  std::time_t oldest = std::time(nullptr) - kTemporaryKeptSeconds;
  while (const dirent* entry = ::readdir(folder.get())) {
    struct stat info {};
    if (isTemporaryName(entry->d_name) &&
        ::fstatat(dirfd(folder.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_mtime < oldest)
      ::unlinkat(dirfd(folder.get()), entry->d_name, 0);
  }
}

bool PosixStorage::isThere(std::string_view name) {
  struct stat info {};
  return ::lstat(diskName(name).c_str(), &info) == 0;
}

std::unique_ptr<StorageLock> PosixStorage::takeLock(std::string_view lockName) {
  int fd = ::open(diskName(lockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                  kNewFileMode);
  if (fd < 0) fail(errno, lockName);
  auto lock = std::make_unique<FlockLock>(fd);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return nullptr;
    fail(errno, lockName);
  }
  return lock;
}

}  // namespace quarvento
