#pragma once
// Small file systems of the kinds a class folder lives on, mounted for one test: exFAT on a
// loop device through exfat-fuse, FAT through fusefat, a small tmpfs. Whatever way the test
// ends they go: the destructor unmounts and detaches; if the test program is killed, the
// mounts made in its own mount namespace go with it, each FUSE driver is ended by the
// kernel (it dies with its parent) and the loop device detaches itself once closed.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "tests/reliability/support.h"

namespace quarvento::reliability {

enum class FileSystem { exfat, fat, tmpfs };

// "exFAT (exfat-fuse su un dispositivo loop)", ...: for the lines a test prints.
std::string_view describe(FileSystem kind);

class MountedFolder {
 public:
  // A new file system of that size on a new folder; nothing when the machine does not let
  // it be mounted (not root, no /dev/fuse, no loop device, a tool missing), with why.
  static std::unique_ptr<MountedFolder> mount(FileSystem kind, int megabytes, std::string& whyNot);
  ~MountedFolder();
  MountedFolder(const MountedFolder&) = delete;
  MountedFolder& operator=(const MountedFolder&) = delete;

  const std::filesystem::path& path() const { return mountPoint_; }
  FileSystem kind() const { return kind_; }

 private:
  explicit MountedFolder(FileSystem kind) : kind_(kind) {}
  std::string start(int megabytes);
  void stop();

  FileSystem kind_;
  std::filesystem::path work_;        // the image and the mount point, in a new temporary folder
  std::filesystem::path mountPoint_;
  int loopFd_ = -1;
  pid_t driver_ = -1;  // the FUSE driver, in the foreground
  bool mounted_ = false;
};

}  // namespace quarvento::reliability

// Mounts the file system into `folder` (a std::unique_ptr<MountedFolder>), or skips the test
// with one line saying why, counted as skipped.
#define QUARVENTO_MOUNT_OR_SKIP(folder, kind, megabytes)                                         \
  std::string folder##WhyNot;                                                                    \
  std::unique_ptr<::quarvento::reliability::MountedFolder> folder =                              \
      ::quarvento::reliability::MountedFolder::mount(kind, megabytes, folder##WhyNot);           \
  if (!folder) {                                                                                 \
    ::quarvento::reliability::tallySkipped(1);                                                   \
    GTEST_SKIP() << "saltata: " << ::quarvento::reliability::describe(kind)                      \
                 << " non si può montare qui (" << folder##WhyNot << ")";                        \
  }
