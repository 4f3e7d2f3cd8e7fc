/*
 * Plays a folder on disk with a map from names to bytes and a shared set of lock names, so that a
 * test can lay files down, let the program write, then look at the result. Replacing and appending
 * both pass requireWritable before they touch the map, so a refused write leaves the bytes as they
 * were. The read-only marks bind the Storage calls alone: put writes regardless of them.
 */
#include "tests/support/memory_storage.h"

#include <utility>

#include "console/console_error.h"

namespace quarvento {

// Gives its name back to the set of held locks; the set outlives the storage if need be.
class MemoryStorage::HeldLock : public StorageLock {
 public:
  HeldLock(std::shared_ptr<std::set<std::string, std::less<>>> held, std::string name)
      : held_(std::move(held)), name_(std::move(name)) {}
  ~HeldLock() override { held_->erase(name_); }

 private:
  std::shared_ptr<std::set<std::string, std::less<>>> held_;
  std::string name_;
};

void MemoryStorage::put(std::string_view name, std::string bytes) {
  files_[std::string(name)] = std::move(bytes);
}

std::optional<std::string> MemoryStorage::bytesOf(std::string_view name) const {
  auto found = files_.find(name);
  if (found == files_.end()) return std::nullopt;
  return found->second;
}

void MemoryStorage::requireWritable(std::string_view name) const {
  if (readOnly_.contains(name) || (folderReadOnly_ && !files_.contains(name)))
    throw ConsoleError(error::kPermissionDenied, std::string(name));
}

Storage::FileEnd MemoryStorage::readEnd(std::string_view name, std::size_t count) {
  auto found = files_.find(name);
  if (found == files_.end()) throw ConsoleError(error::kFileNotFound, std::string(name));
  const std::string& bytes = found->second;
  // With 10 bytes and a count of 4 the tail starts at 6; a count of 10 or more starts at 0, where
  // a plain subtraction could wrap around.
  std::size_t from = bytes.size() > count ? bytes.size() - count : 0;
  return {.size = bytes.size(), .bytes = bytes.substr(from)};
}

void MemoryStorage::writeWhole(std::string_view name, std::string_view bytes) {
  // The exchange disarms the failure before the throw, so the replace after it can succeed. A
  // write that fails here or is refused below is not counted.
  if (std::optional<int> failure = std::exchange(nextReplaceError_, std::nullopt))
    throw ConsoleError(*failure, std::string(name));
  requireWritable(name);
  ++replaceCount_;
  files_[std::string(name)] = std::string(bytes);
}

bool MemoryStorage::appendAt(std::string_view name, std::size_t expectedSize, std::string_view bytes,
                             std::string_view /*likeName*/) {
  requireWritable(name);
  auto found = files_.find(name);
  // A missing file counts as size 0, so an append that expects 0 makes it.
  if ((found == files_.end() ? 0 : found->second.size()) != expectedSize) return false;
  files_[std::string(name)] += bytes;
  return true;
}

bool MemoryStorage::isThere(std::string_view name) { return files_.contains(name); }

bool MemoryStorage::mayReplace(std::string_view name) {
  return !readOnly_.contains(name) && (!folderReadOnly_ || files_.contains(name));
}

std::unique_ptr<StorageLock> MemoryStorage::takeLock(std::string_view lockName) {
  // A lock is a file of the folder, as on a disk: none can be made in a read-only folder.
  if (folderReadOnly_ && !files_.contains(lockName)) throw ConsoleError(error::kPermissionDenied, std::string(lockName));
  if (!held_->emplace(lockName).second) return nullptr;
  return std::make_unique<HeldLock>(held_, std::string(lockName));
}

}  // namespace quarvento
