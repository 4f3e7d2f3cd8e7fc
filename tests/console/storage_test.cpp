// The storage contract, held by the current directory and by the test double alike, and
// what only the directory does: modes, temporaries, lock files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "tests/support/headless_program.h"

namespace quarvento {
namespace {

using testing::readFileBytes;
using testing::TemporaryDirectory;
using testing::writeFileBytes;

int errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ConsoleError& e) {
    return e.errorNumber;
  }
  return 0;
}

struct StorageKind {
  const char* name;
  std::function<std::unique_ptr<Storage>()> make;
};

class StorageContract : public ::testing::TestWithParam<StorageKind> {
 protected:
  TemporaryDirectory dir;
  std::unique_ptr<Storage> storage = GetParam().make();
};

TEST_P(StorageContract, WhatIsReplacedIsReadBackWhole) {
  EXPECT_FALSE(storage->exists("a.rec"));
  storage->replaceWhole("a.rec", "uno\r\n");
  storage->replaceWhole("a.rec", std::string("due\0\r\n", 6));
  EXPECT_TRUE(storage->exists("a.rec"));
  EXPECT_EQ(storage->readWhole("a.rec"), std::string("due\0\r\n", 6));
  storage->replaceWhole("a.rec", "");
  EXPECT_EQ(storage->readWhole("a.rec"), "");
}

TEST_P(StorageContract, AMissingFileIs53AndANameOutsideTheFolderIs64) {
  EXPECT_EQ(errorOf([&] { storage->readWhole("missing.rec"); }), 53);
  for (std::string_view name : {"", ".", "..", "../a.rec", "sub/a.rec", "a\\b", "a\x01"}) {
    EXPECT_EQ(errorOf([&] { storage->readWhole(name); }), 64) << name;
    EXPECT_EQ(errorOf([&] { storage->replaceWhole(name, "x"); }), 64) << name;
    EXPECT_EQ(errorOf([&] { storage->tryLock(name); }), 64) << name;
    EXPECT_FALSE(storage->exists(name)) << name;
  }
}

TEST_P(StorageContract, ALockIsHeldUntilItIsDestroyedAndNeverWaits) {
  std::unique_ptr<StorageLock> first = storage->tryLock("classe.lck");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(storage->tryLock("classe.lck"), nullptr);
  std::unique_ptr<StorageLock> other = storage->tryLock("Mario.lck");
  EXPECT_NE(other, nullptr);
  first.reset();
  EXPECT_NE(storage->tryLock("classe.lck"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StorageContract,
    ::testing::Values(StorageKind{"directory", [] { return std::make_unique<PosixStorage>(); }},
                      StorageKind{"memory", [] { return std::make_unique<MemoryStorage>(); }}),
    [](const ::testing::TestParamInfo<StorageKind>& kind) { return std::string(kind.param.name); });

// The umask of the test program, for the length of a scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

mode_t modeOf(const char* path) {
  struct stat info {};
  ::stat(path, &info);
  return info.st_mode & 0777;
}

TEST(DirectoryStorage, ANewFileGetsTheModeTheUmaskLeavesAndNoTemporaryStays) {
  TemporaryDirectory dir;
  PosixStorage storage;
  {
    ScopedUmask mask(027);
    storage.replaceWhole("a.rec", "x");
  }
  EXPECT_EQ(modeOf("a.rec"), 0640u);
  {
    ScopedUmask mask(022);
    storage.replaceWhole("a.rec", "y");
  }
  EXPECT_EQ(modeOf("a.rec"), 0644u);
  EXPECT_EQ(readFileBytes("a.rec"), "y");
  int files = 0;
  for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(DirectoryStorage, AFileBehindASymbolicLinkOrAFolderIsNotRead) {
  TemporaryDirectory dir;
  writeFileBytes("real.rec", "x");
  std::filesystem::create_symlink("real.rec", "link.rec");
  std::filesystem::create_directory("sub");
  PosixStorage storage;
  EXPECT_EQ(errorOf([&] { storage.readWhole("link.rec"); }), 75);
  EXPECT_EQ(errorOf([&] { storage.readWhole("sub"); }), 75);
}

TEST(DirectoryStorage, ALockIsAFileBesideTheOthersThatStaysWhenReleased) {
  TemporaryDirectory dir;
  PosixStorage storage;
  { EXPECT_NE(storage.tryLock("Mario.rec.lck"), nullptr); }
  EXPECT_TRUE(std::filesystem::is_regular_file("Mario.rec.lck"));
  EXPECT_NE(storage.tryLock("Mario.rec.lck"), nullptr);
}

TEST(MemoryStorage, AnArrangedFailureChangesNothingAndHitsOnlyTheNextWrite) {
  MemoryStorage storage;
  storage.put("a.rec", "old");
  storage.failNextReplace(error::kDiskFull);
  EXPECT_EQ(errorOf([&] { storage.replaceWhole("a.rec", "new"); }), error::kDiskFull);
  EXPECT_EQ(storage.bytesOf("a.rec"), "old");
  storage.replaceWhole("a.rec", "new");
  EXPECT_EQ(storage.bytesOf("a.rec"), "new");
  EXPECT_EQ(storage.replaceCount(), 1);
}

}  // namespace
}  // namespace quarvento
