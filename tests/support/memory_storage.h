#pragma once
// Files kept in memory, for tests: what the program wrote is read back without a disk, and
// a failure can be arranged for the next write.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "console/storage.h"

namespace quarvento {

class MemoryStorage : public Storage {
 public:
  // What the program would find on disk, and what it left there.
  void put(std::string_view cp437Name, std::string bytes);
  std::optional<std::string> bytesOf(std::string_view cp437Name) const;

  // The next replaceWhole fails with this error number and changes nothing.
  void failNextReplace(int errorNumber) { nextReplaceError_ = errorNumber; }
  int replaceCount() const { return replaceCount_; }
  // The file may be read but never replaced, as one the user may not write.
  void makeReadOnly(std::string_view cp437Name) { readOnly_.emplace(cp437Name); }
  // No new file can be made, as in a folder the user may not write; files already there
  // that the user may write are still written.
  void makeFolderReadOnly() { folderReadOnly_ = true; }

 protected:
  FileEnd readEnd(std::string_view cp437Name, std::size_t count) override;
  void writeWhole(std::string_view cp437Name, std::string_view bytes) override;
  bool appendAt(std::string_view cp437Name, std::size_t expectedSize, std::string_view bytes,
                std::string_view cp437LikeName) override;
  bool isThere(std::string_view cp437Name) override;
  bool mayReplace(std::string_view cp437Name) override;
  std::unique_ptr<StorageLock> takeLock(std::string_view cp437LockName) override;

 private:
  class HeldLock;
  // Error 70 where the file may not be written or made.
  void requireWritable(std::string_view cp437Name) const;

  std::map<std::string, std::string, std::less<>> files_;
  std::shared_ptr<std::set<std::string, std::less<>>> held_ =
      std::make_shared<std::set<std::string, std::less<>>>();
  std::set<std::string, std::less<>> readOnly_;
  bool folderReadOnly_ = false;
  std::optional<int> nextReplaceError_;
  int replaceCount_ = 0;
};

}  // namespace quarvento
