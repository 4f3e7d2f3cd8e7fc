#pragma once
// The files of the current directory, through POSIX calls.

#include "console/storage.h"

namespace quarvento {

class PosixStorage : public Storage {
 public:
  // Hidden files named as the rewrites name their temporaries, plain files only.
  void removeOldTemporaries() override;

 protected:
  // Reads a plain file only, following no symbolic link; of a large file only its end.
  FileEnd readEnd(std::string_view cp437Name, std::size_t count) override;
  // Writes a temporary file beside it, flushes it to the disk and renames it over the old
  // one, keeping the old file's mode, owner and group (a new file gets 0666 less the umask).
  // Where the folder may not be written or the owner not be kept, the file is written over
  // in place; a file system with no modes or owners at all (FAT) takes the rename. A file
  // the user may not write is never replaced.
  void writeWhole(std::string_view cp437Name, std::string_view bytes) override;
  // O_APPEND and one write(2); a new file is given the other file's mode, then its owner
  // and group (fchown), which only a privileged user or the group's member can.
  bool appendAt(std::string_view cp437Name, std::size_t expectedSize, std::string_view bytes,
                std::string_view cp437LikeName) override;
  bool isThere(std::string_view cp437Name) override;
  bool mayReplace(std::string_view cp437Name) override;
  // A temporary file of the name made and removed: the folder itself says.
  bool folderTakesName(std::string_view cp437Name) override;
  // flock(2) on the lock file, created when missing and left behind when released (removing
  // it would let a second program lock a file the first one still holds open). The lock
  // belongs to the open file, so two locks of one process exclude each other as well.
  std::unique_ptr<StorageLock> takeLock(std::string_view cp437LockName) override;
};

}  // namespace quarvento
