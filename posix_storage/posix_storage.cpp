#include "posix_storage/posix_storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "console/console_error.h"
#include "console/cp437.h"

namespace quarvento {
namespace {

constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
// The mode of a new file before the umask, which the kernel applies as it creates it.
constexpr mode_t kNewFileMode = 0666;
constexpr int kTemporaryNameTries = 100;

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
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kLetters[pick(generator)];
  return suffix;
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

// Opens a file to append to, creating it when missing: with the mode, owner and group of
// `like` where there is one and the system lets it (a file the teacher shares with the
// class stays shared), else with the mode of any new file.
int openToAppend(const std::string& path, const std::string& likePath) {
  for (int tries = 0; tries < 2; ++tries) {
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT) return fd;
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
    return fd;
  }
  return -1;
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
// (another user's file, which only its owner or root may give away).
bool takeOver(int fd, const OldFile& old) {
  if (!old.exists) return true;
  if (::fchmod(fd, old.info.st_mode & 07777) != 0) return false;
  if (old.info.st_uid == ::geteuid() && old.info.st_gid == ::getegid()) return true;
  return ::fchown(fd, old.info.st_uid, old.info.st_gid) == 0 &&
         ::fchmod(fd, old.info.st_mode & 07777) == 0;  // chown clears set-id bits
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

class FlockLock : public StorageLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}

 private:
  FileDescriptor fd_;  // closing it gives the lock back
};

}  // namespace

std::string PosixStorage::readWhole(std::string_view name) {
  requireSafeFileName(name);
  // Without blocking: a FIFO in a file's place must not hold the program at its open.
  FileDescriptor file(::open(cp437::toUtf8(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (file.get() < 0) {
    if (errno == ELOOP)
      throw ConsoleError(error::kPathFileAccessError, std::string(name),
                         "al suo posto c'è un collegamento simbolico, non un file");
    fail(errno, name);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw ConsoleError(error::kPathFileAccessError, std::string(name),
                       "al suo posto c'è una cartella o un altro oggetto, non un file");
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(errno, name);
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > kMaxFileBytes)
      throw ConsoleError(error::kDeviceIoError, std::string(name), "il file è troppo grande");
  }
  return content;
}

void PosixStorage::replaceWhole(std::string_view name, std::string_view bytes) {
  requireSafeFileName(name);
  std::string path = cp437::toUtf8(name);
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

bool PosixStorage::canReplace(std::string_view name) {
  if (!isSafeFileName(name)) return false;
  std::string path = cp437::toUtf8(name);
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0)
    return S_ISREG(info.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
  return ::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

std::size_t PosixStorage::append(std::string_view name, std::string_view bytes,
                                 std::string_view likeName) {
  requireSafeFileName(name);
  requireSafeFileName(likeName);
  FileDescriptor file(openToAppend(cp437::toUtf8(name), cp437::toUtf8(likeName)));
  if (file.get() < 0) fail(errno, name);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw ConsoleError(error::kPathFileAccessError, std::string(name), "non è un file ordinario");
  std::string whole;
  char last = '\n';
  if (info.st_size > 0 && ::pread(file.get(), &last, 1, info.st_size - 1) == 1 && last != '\n')
    whole = "\r\n";
  whole += bytes;
  if (!writeAll(file.get(), whole)) fail(errno, name);
  return static_cast<std::size_t>(info.st_size) + whole.size();
}

bool PosixStorage::exists(std::string_view name) {
  if (!isSafeFileName(name)) return false;
  struct stat info {};
  return ::lstat(cp437::toUtf8(name).c_str(), &info) == 0;
}

std::unique_ptr<StorageLock> PosixStorage::tryLock(std::string_view lockName) {
  requireSafeFileName(lockName);
  int fd = ::open(cp437::toUtf8(lockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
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
