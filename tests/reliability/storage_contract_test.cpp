// The storage contract (tests/support/storage_contract.cpp) on the file systems a class
// folder lives on: each case in a new folder of a mounted exFAT, FAT or tmpfs.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "posix_storage/posix_storage.h"
#include "tests/reliability/mounted_folder.h"
#include "tests/support/storage_contract.h"

namespace quarvento::reliability {
namespace {

class FolderOnTheMount : public contract::Place {
 public:
  explicit FolderOnTheMount(std::filesystem::path folder)
      : folder_(std::move(folder)), previous_(std::filesystem::current_path()) {
    std::filesystem::create_directory(folder_);
    std::filesystem::current_path(folder_);
  }
  ~FolderOnTheMount() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  Storage& storage() override { return storage_; }
  bool putFolder(std::string_view name) override { return std::filesystem::create_directory(std::string(name)); }
  // Sticks keep no modes; the current directory's runner (tests/console) has the read-only folder.

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
  PosixStorage storage_;
};

class StorageContractOn : public ::testing::TestWithParam<FileSystem> {};

TEST_P(StorageContractOn, EveryCaseHolds) {
  // Room for a file of 16 MB replaced by one a byte larger.
  QUARVENTO_MOUNT_OR_SKIP(stick, GetParam(), 64);
  int number = 0;
  for (const contract::Case& contractCase : contract::cases()) {
    contract::Outcome outcome;
    {
      FolderOnTheMount place(stick->path() / ("caso" + std::to_string(++number)));
      outcome = contract::run(contractCase, place);
    }
    if (outcome.result == contract::Result::kFailed) ADD_FAILURE() << contractCase.name << ": " << outcome.message;
    if (outcome.result == contract::Result::kSkipped)
      std::cout << "  " << contractCase.name << ": skipped, " << outcome.message << "\n";
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, StorageContractOn,
                         ::testing::Values(FileSystem::exfat, FileSystem::fat, FileSystem::tmpfs),
                         [](const auto& info) {
                           return info.param == FileSystem::exfat ? "exfat" : info.param == FileSystem::fat ? "fat" : "tmpfs";
                         });

}  // namespace
}  // namespace quarvento::reliability
