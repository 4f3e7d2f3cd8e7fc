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

  std::string readWhole(std::string_view cp437Name) override;
  void replaceWhole(std::string_view cp437Name, std::string_view bytes) override;
  bool exists(std::string_view cp437Name) override;
  std::size_t append(std::string_view cp437Name, std::string_view bytes,
                     std::string_view cp437LikeName) override;
  bool canReplace(std::string_view cp437Name) override;
  std::unique_ptr<StorageLock> tryLock(std::string_view cp437LockName) override;

 private:
  class HeldLock;

  std::map<std::string, std::string, std::less<>> files_;
  std::shared_ptr<std::set<std::string, std::less<>>> held_ =
      std::make_shared<std::set<std::string, std::less<>>>();
  std::set<std::string, std::less<>> readOnly_;
  std::optional<int> nextReplaceError_;
  int replaceCount_ = 0;
};

}  // namespace quarvento
