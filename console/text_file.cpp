#include "console/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "console/console_error.h"
#include "console/cp437.h"

namespace quarvento {
namespace {

constexpr char kQuote = '"';
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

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

mode_t newFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string readWholeFile(const std::string& path, std::string_view name) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) fail(errno, name);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw ConsoleError(error::kPathFileAccessError, std::string(name), "non è un file ordinario");
  }
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int saved = errno;
      ::close(fd);
      fail(saved, name);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > kMaxFileBytes) {
      ::close(fd);
      throw ConsoleError(error::kDeviceIoError, std::string(name), "il file è troppo grande");
    }
  }
  ::close(fd);
  return content;
}

// A file rewritten or created beside another keeps that file's mode, owner and group, so
// that a folder shared by a class stays readable and writable as the teacher set it.
struct FileKeeping {
  mode_t mode;
  std::optional<struct stat> model;
};

FileKeeping keepingOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
    return {.mode = static_cast<mode_t>(info.st_mode & 07777), .model = info};
  return {.mode = newFileMode(), .model = std::nullopt};
}

// Owner and group can be given only by a privileged user or to one's own group; where
// the system refuses, the file stays the writer's, which is no failure.
bool applyKeeping(int fd, const FileKeeping& keeping) {
  if (::fchmod(fd, keeping.mode) != 0) return false;
  if (keeping.model) {
    struct stat own {};
    if (::fstat(fd, &own) == 0 &&
        (own.st_uid != keeping.model->st_uid || own.st_gid != keeping.model->st_gid) &&
        ::fchown(fd, keeping.model->st_uid, keeping.model->st_gid) != 0)
      (void)::fchown(fd, static_cast<uid_t>(-1), keeping.model->st_gid);
  }
  return true;
}

void replaceWhole(const std::string& path, std::string_view content, std::string_view name) {
  std::string temporary = "." + path + ".XXXXXX";
  FileKeeping keeping = keepingOf(path);
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) fail(errno, name);
  bool written = applyKeeping(fd, keeping) && writeAll(fd, content) && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    saved = errno;
  }
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    if (written) saved = errno;
    ::unlink(temporary.c_str());
    fail(saved, name);
  }
}

// A file whose last line was cut short by a stop gets its line end first, so that the
// next line stays whole.
bool afterTornLine(int fd) {
  struct stat info {};
  char last = '\n';
  return ::fstat(fd, &info) == 0 && info.st_size > 0 &&
         ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
}

void appendTo(const std::string& path, std::string_view content, std::string_view name,
              const FileKeeping& keepingIfNew) {
  int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  bool created = false;
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                0600);
    created = fd >= 0;
  }
  if (fd < 0) fail(errno, name);
  bool written = (!created || applyKeeping(fd, keepingIfNew)) &&
                 writeAll(fd, afterTornLine(fd) ? "\r\n" + std::string(content) : content);
  int saved = errno;
  ::close(fd);
  if (!written) fail(saved, name);
}

}  // namespace

bool isUnsafeInFileName(unsigned char c) { return c < 32 || c == 127 || c == '/' || c == '\\'; }

bool isSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  for (unsigned char c : name)
    if (isUnsafeInFileName(c)) return false;
  return true;
}

TextFile TextFile::open(Mode mode, std::string_view cp437Name) {
  if (!isSafeFileName(cp437Name)) throw ConsoleError(error::kBadFileName, std::string(cp437Name));
  TextFile file(mode, std::string(cp437Name));
  if (mode == Mode::read) file.content_ = readWholeFile(cp437::toUtf8(cp437Name), cp437Name);
  return file;
}

TextFile TextFile::fromBytes(std::string_view cp437Name, std::string content) {
  TextFile file(Mode::read, std::string(cp437Name));
  file.content_ = std::move(content);
  return file;
}

void TextFile::requireMore() const {
  if (atEnd()) throw ConsoleError(error::kInputPastEnd, name_);
}

void TextFile::skipLineEnd() {
  if (position_ < content_.size() && content_[position_] == '\r') ++position_;
  if (position_ < content_.size() && content_[position_] == '\n') ++position_;
}

std::string TextFile::readLine() {
  requireMore();
  std::size_t end = content_.find_first_of("\r\n", position_);
  if (end == std::string::npos) end = content_.size();
  std::string line = content_.substr(position_, end - position_);
  position_ = end;
  skipLineEnd();
  return line;
}

std::string TextFile::readRest() {
  std::string rest = content_.substr(position_);
  position_ = content_.size();
  return rest;
}

std::string TextFile::readField() {
  while (position_ < content_.size() && content_[position_] == ' ') ++position_;
  requireMore();
  std::string value;
  if (content_[position_] == kQuote) {
    std::size_t close = content_.find(kQuote, position_ + 1);
    std::size_t lineEnd = content_.find_first_of("\r\n", position_ + 1);
    if (close == std::string::npos || (lineEnd != std::string::npos && close > lineEnd)) {
      // An unclosed quote ends with its line.
      close = lineEnd == std::string::npos ? content_.size() : lineEnd;
      value = content_.substr(position_ + 1, close - position_ - 1);
      position_ = close;
    } else {
      value = content_.substr(position_ + 1, close - position_ - 1);
      position_ = close + 1;
    }
    // Whatever follows the closing quote up to the separator is not part of the value.
    std::size_t separator = content_.find_first_of(",\r\n", position_);
    position_ = separator == std::string::npos ? content_.size() : separator;
  } else {
    std::size_t separator = content_.find_first_of(",\r\n", position_);
    if (separator == std::string::npos) separator = content_.size();
    value = content_.substr(position_, separator - position_);
    value.erase(value.find_last_not_of(' ') + 1);
    position_ = separator;
  }
  if (position_ < content_.size() && content_[position_] == ',')
    ++position_;
  else
    skipLineEnd();
  return value;
}

void TextFile::writeLine(std::string_view line) {
  content_.append(line);
  content_.append("\r\n");
}

void TextFile::close() {
  std::string path = cp437::toUtf8(name_);
  if (mode_ == Mode::write) replaceWhole(path, content_, name_);
  if (mode_ == Mode::append) appendTo(path, content_, name_, keepingOf(path));
  content_.clear();
}

void appendToFile(std::string_view cp437Name, std::string_view bytes,
                  std::string_view likeCp437Name) {
  if (!isSafeFileName(cp437Name)) throw ConsoleError(error::kBadFileName, std::string(cp437Name));
  appendTo(cp437::toUtf8(cp437Name), bytes, cp437Name, keepingOf(cp437::toUtf8(likeCp437Name)));
}

std::size_t fileSize(std::string_view cp437Name) {
  struct stat info {};
  if (!isSafeFileName(cp437Name) || ::stat(cp437::toUtf8(cp437Name).c_str(), &info) != 0) return 0;
  return static_cast<std::size_t>(info.st_size);
}

}  // namespace quarvento
