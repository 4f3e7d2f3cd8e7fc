#pragma once
// The files of a folder, through POSIX calls: the pupils' current directory, or a folder
// the teacher names (the class folder the register reads, the folder a sheet goes into).

#include <fcntl.h>

#include <string>
#include <vector>

#include "console/storage.h"

namespace quarvento {

class PosixStorage : public Storage {
 public:
  // The current directory, its files named in code page 437.
  PosixStorage();
  // The folder at `folderPath`, its files named as the folder holds them (UTF-8, composed or
  // not), as a teacher's folder may name them with any letters. Throws ConsoleError: 76 the
  // folder does not exist, 75 not a folder, 70 no permission.
  explicit PosixStorage(const std::string& folderPath);
  ~PosixStorage() override;
  PosixStorage(const PosixStorage&) = delete;
  PosixStorage& operator=(const PosixStorage&) = delete;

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
  // Plain files only: a symbolic link is never followed out of the folder.
  std::vector<std::string> plainFileNames() override;

 private:
  // The name as the folder holds it, found also where the folder holds it decomposed.
  std::string diskName(std::string_view name) const;

  int folder_ = AT_FDCWD;
  bool namesAsHeld_ = false;  // UTF-8 names, else code page 437
};

}  // namespace quarvento
