#pragma once
// Where the program's files live: the current directory of a real machine, or memory in
// tests. Files are read whole and replaced whole; nothing is ever written in place.
// Names are code page 437 and stand for plain files of the one folder, never a path.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quarvento {

// Held while it lives; destroying it gives the lock back.
class StorageLock {
 public:
  virtual ~StorageLock() = default;
};

class Storage {
 public:
  virtual ~Storage() = default;

  // The bytes of a file. Throws ConsoleError: 53 missing, 64 bad name, 70 no permission,
  // 75 not a plain file, 57 unreadable or too large.
  virtual std::string readWhole(std::string_view cp437Name) = 0;

  // Puts `bytes` in place of the file (creating it): a reader at any moment finds the old
  // file or the new one, never a part, and a failure leaves the old one untouched.
  // Throws ConsoleError: 61 disk full, 64 bad name, 70 no permission (also for a file the
  // user may not write), 75 not a plain file, 76 the folder is gone, 57 otherwise.
  virtual void replaceWhole(std::string_view cp437Name, std::string_view bytes) = 0;

  virtual bool exists(std::string_view cp437Name) = 0;

  // Adds `bytes` at the end of the file in one write, so that a line never mixes with
  // another writer's; a file whose last line was cut short gets its line end first. A new
  // file takes the mode, owner and group of the file `cp437LikeName` where the system lets
  // it. Answers the size of the file after. A write cut short (a full disk, a size limit)
  // is taken back: the file keeps its old length, and one made for it is removed. Throws
  // ConsoleError as replaceWhole does.
  virtual std::size_t append(std::string_view cp437Name, std::string_view bytes,
                             std::string_view cp437LikeName) = 0;

  // The newest whole lines of a file that fit in `mostBytes` (all of a smaller file),
  // however large the file has grown. Throws ConsoleError as readWhole does.
  virtual std::string readNewestLines(std::string_view cp437Name, std::size_t mostBytes);

  // Whether the folder takes a file of this name at all (a FAT stick refuses ? : * < > | "):
  // asked before a new file is made, while the pupil can still choose another name.
  virtual bool acceptsName(std::string_view cp437Name);

  // Removes the temporary files of rewrites that a killed program left behind, once they
  // are older than an hour (a rewrite under way is never that old); nothing else.
  virtual void removeOldTemporaries() {}

  // Whether replaceWhole could be expected to succeed: asked before any work is done that
  // would be lost with a file that cannot be saved.
  virtual bool canReplace(std::string_view cp437Name) = 0;

  // Takes the advisory lock named `cp437LockName` without waiting, and holds it until the
  // lock is destroyed; empty when someone else holds it. Only those who ask for the same
  // lock see it: reading and replacing files ignore locks. Throws ConsoleError when the
  // lock cannot be asked for at all (64 bad name, 70 no permission, ...).
  virtual std::unique_ptr<StorageLock> tryLock(std::string_view cp437LockName) = 0;
};

// Characters that could take a name out of the current directory or hide in it.
bool isUnsafeInFileName(unsigned char cp437Character);

// Whether a name stays a plain file of the current directory.
bool isSafeFileName(std::string_view cp437Name);

// Error 64 for a name that is not a plain file of the current directory.
void requireSafeFileName(std::string_view cp437Name);

// The lock that guards a file of the folder: ".giulia.rec.lck" for "Giulia.rec". Names
// in small letters, so that "Marco.rec" and "MARCO.rec", one file where case does not count
// (FAT, exFAT), share one lock on every file system.
std::string lockFileNameFor(std::string_view cp437FileName);

}  // namespace quarvento
