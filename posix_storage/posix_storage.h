#pragma once
// The files of the current directory, through POSIX calls.

#include "console/storage.h"

namespace quarvento {

class PosixStorage : public Storage {
 public:
  // Reads a plain file only, following no symbolic link.
  std::string readWhole(std::string_view cp437Name) override;
  // Writes a temporary file beside it, flushes it to the disk and renames it over the old
  // one, keeping the old file's mode, owner and group (a new file gets 0666 less the umask).
  // Where the folder may not be written or the owner not be kept, the file is written over
  // in place; a file system with no modes or owners at all (FAT) takes the rename. A file
  // the user may not write is never replaced.
  void replaceWhole(std::string_view cp437Name, std::string_view bytes) override;
  bool canReplace(std::string_view cp437Name) override;
  bool exists(std::string_view cp437Name) override;
  // O_APPEND and one write(2); a new file is given the other file's mode, then its owner
  // and group (fchown), which only a privileged user or the group's member can.
  std::size_t append(std::string_view cp437Name, std::string_view bytes,
                     std::string_view cp437LikeName) override;
  // flock(2) on the lock file, created when missing and left behind when released (removing
  // it would let a second program lock a file the first one still holds open). The lock
  // belongs to the open file, so two locks of one process exclude each other as well.
  std::unique_ptr<StorageLock> tryLock(std::string_view cp437LockName) override;
  std::string readNewestLines(std::string_view cp437Name, std::size_t mostBytes) override;
  // A temporary file of the name made and removed: the folder itself says.
  bool acceptsName(std::string_view cp437Name) override;
  // Hidden files named as the rewrites name their temporaries, plain files only.
  void removeOldTemporaries() override;
};

}  // namespace quarvento
