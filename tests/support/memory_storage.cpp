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

std::string MemoryStorage::readWhole(std::string_view name) {
  requireSafeFileName(name);
  auto found = files_.find(name);
  if (found == files_.end()) throw ConsoleError(error::kFileNotFound, std::string(name));
  return found->second;
}

void MemoryStorage::replaceWhole(std::string_view name, std::string_view bytes) {
  requireSafeFileName(name);
  if (std::optional<int> failure = std::exchange(nextReplaceError_, std::nullopt))
    throw ConsoleError(*failure, std::string(name));
  if (readOnly_.contains(name)) throw ConsoleError(error::kPermissionDenied, std::string(name));
  ++replaceCount_;
  files_[std::string(name)] = std::string(bytes);
}

bool MemoryStorage::exists(std::string_view name) { return files_.contains(name); }

std::size_t MemoryStorage::append(std::string_view name, std::string_view bytes,
                                  std::string_view likeName) {
  requireSafeFileName(name);
  requireSafeFileName(likeName);
  std::string& file = files_[std::string(name)];
  if (!file.empty() && file.back() != '\n') file += "\r\n";
  file += bytes;
  return file.size();
}

bool MemoryStorage::canReplace(std::string_view name) {
  return isSafeFileName(name) && !readOnly_.contains(name);
}

std::unique_ptr<StorageLock> MemoryStorage::tryLock(std::string_view lockName) {
  requireSafeFileName(lockName);
  if (!held_->emplace(lockName).second) return nullptr;
  return std::make_unique<HeldLock>(held_, std::string(lockName));
}

}  // namespace quarvento
