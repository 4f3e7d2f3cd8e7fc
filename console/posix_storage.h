#pragma once
// The files of the current directory, through POSIX calls.

#include "console/storage.h"

namespace quarvento {

class PosixStorage : public Storage {
 public:
  // Reads a plain file only, following no symbolic link.
  std::string readWhole(std::string_view cp437Name) override;
  // Writes a temporary file beside it, flushes it to the disk and renames it over the old
  // one. The new file gets the mode a newly created file gets (0666 less the umask).
  void replaceWhole(std::string_view cp437Name, std::string_view bytes) override;
  bool exists(std::string_view cp437Name) override;
  // flock(2) on the lock file, created when missing and left behind when released (removing
  // it would let a second program lock a file the first one still holds open). The lock
  // belongs to the open file, so two locks of one process exclude each other as well.
  std::unique_ptr<StorageLock> tryLock(std::string_view cp437LockName) override;
};

}  // namespace quarvento
