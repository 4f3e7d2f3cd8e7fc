#pragma once
// Where the program's files live: the current directory of a real machine, the browser's
// store, the school's server, or memory in tests. Files are read whole and replaced whole;
// nothing is ever written in place. Names are code page 437 and stand for plain files of the
// one folder, never a path.
//
// The rules every place shares (names, the size limit, the cut-short last line, the lock
// names) are kept here, once; each place gives only the primitive operations below them.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace quarvento {

// The largest file read: an archive is a few kilobytes, a history a few hundred.
inline constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

// Held while it lives; destroying it gives the lock back.
class StorageLock {
 public:
  virtual ~StorageLock() = default;
};

class Storage {
 public:
  virtual ~Storage() = default;

  // The bytes of a file. Throws ConsoleError: 53 missing, 64 bad name, 70 no permission,
  // 75 not a plain file, 57 unreadable or larger than kMaxFileBytes.
  std::string readWhole(std::string_view cp437Name);

  // The newest whole lines of a file that fit in `mostBytes` (all of a smaller file),
  // however large the file has grown. Throws ConsoleError as readWhole does.
  std::string readNewestLines(std::string_view cp437Name, std::size_t mostBytes);

  // Puts `bytes` in place of the file (creating it): a reader at any moment finds the old
  // file or the new one, never a part, and a failure leaves the old one untouched.
  // Throws ConsoleError: 61 disk full, 64 bad name, 70 no permission (also for a file the
  // user may not write), 75 not a plain file, 76 the folder is gone, 57 otherwise.
  void replaceWhole(std::string_view cp437Name, std::string_view bytes);

  // Adds `bytes` at the end of the file in one write, so that a line never mixes with
  // another writer's; a file whose last line was cut short gets its line end first. A new
  // file takes the mode, owner and group of the file `cp437LikeName` where the system lets
  // it. Answers the size of the file after. A write cut short (a full disk, a size limit)
  // is taken back: the file keeps its old length, and one made for it is removed. Throws
  // ConsoleError as replaceWhole does.
  std::size_t append(std::string_view cp437Name, std::string_view bytes, std::string_view cp437LikeName);

  // False for a name that is not a file of the folder.
  bool exists(std::string_view cp437Name);

  // Whether replaceWhole could be expected to succeed: asked before any work is done that
  // would be lost with a file that cannot be saved.
  bool canReplace(std::string_view cp437Name);

  // Whether the folder takes a file of this name at all (a FAT stick refuses ? : * < > | "):
  // asked before a new file is made, while the pupil can still choose another name.
  bool acceptsName(std::string_view cp437Name);

  // The advisory lock that guards a file of the folder, taken without waiting and held until
  // the lock is destroyed; empty when someone else holds it. Its name is the file's in small
  // letters (lockFileNameFor), so "Marco.rec" and "MARCO.rec" share one. Where the folder has
  // no room for the lock's file but the file itself may be written (in place), the file is
  // its own lock. Only those who ask for the same lock see it: reading and replacing files
  // ignore locks. Throws ConsoleError when the lock cannot be asked for at all (64 bad
  // name, 70 no permission, ...).
  std::unique_ptr<StorageLock> lockFor(std::string_view cp437FileName);

  // Removes the temporary files of rewrites that a killed program left behind, once they
  // are older than an hour (a rewrite under way is never that old); nothing else.
  virtual void removeOldTemporaries() {}

 protected:
  // The primitives each place gives; names reach them already checked as file names.

  // The end of a file: its whole size and its last bytes.
  struct FileEnd {
    std::size_t size = 0;
    std::string bytes;  // the last `count` bytes asked for, all of a smaller file
  };
  // Throws ConsoleError: 53 missing, 70, 75, 57 as readWhole does.
  virtual FileEnd readEnd(std::string_view cp437Name, std::size_t count) = 0;

  // As replaceWhole.
  virtual void writeWhole(std::string_view cp437Name, std::string_view bytes) = 0;

  // Adds `bytes` in one write at the end of the file (made when missing, like `cp437LikeName`)
  // only while the file is still `expectedSize` long; false, with nothing written, when
  // another writer changed it since. A write cut short is taken back.
  virtual bool appendAt(std::string_view cp437Name, std::size_t expectedSize, std::string_view bytes,
                        std::string_view cp437LikeName) = 0;

  virtual bool isThere(std::string_view cp437Name) = 0;
  virtual bool mayReplace(std::string_view cp437Name) = 0;
  // Where the folder itself can be asked (a stick that refuses some letters).
  virtual bool folderTakesName(std::string_view /*cp437Name*/) { return true; }

  // The advisory lock of this exact name, as lockFor tells.
  virtual std::unique_ptr<StorageLock> takeLock(std::string_view cp437LockName) = 0;

  // The end of a file an append goes after (its last byte is enough): a missing file is an
  // empty one. A place that knows the file's end already (as it last read or wrote it, and
  // appendAt would refuse a stale one) may answer without reading.
  virtual FileEnd endToAppendTo(std::string_view cp437Name);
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
inline constexpr std::string_view kLockNameStart = ".";
inline constexpr std::string_view kLockNameEnd = ".lck";
std::string lockFileNameFor(std::string_view cp437FileName);

// The line end a file whose last line was cut short is given before new lines.
inline constexpr std::string_view kLineEnd = "\r\n";

}  // namespace quarvento
