/*
 * Puts a small exFAT, FAT or tmpfs file system on a fresh temporary folder and takes it down
 * again. mount() lets start() do the work: an empty string means success, any other destroys the
 * object at once. The FUSE kinds go through an image file, a formatting tool and a driver process,
 * with a loop device between for exFAT. start() records what it acquires in members, and stop()
 * reads them to undo a half-finished start as well as a complete one.
 */
#include "tests/reliability/mounted_folder.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace quarvento::reliability {
namespace {

using namespace std::chrono_literals;

constexpr long kFuseMagic = 0x65735546;
constexpr auto kMountWait = 10s;

// The mounts of this test program stay its own: nobody else sees them, and they go when it
// ends, even killed. Done once, while the program has one thread; where the system refuses,
// the mounts are made where everyone sees them and the destructor alone removes them.
void keepMountsToThisProgram() {
  static const bool done = [] {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    // A new namespace can still share mount events with the one it was copied from; making the
    // whole tree private keeps mounts made here from spreading back.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  }();
  (void)done;
}

std::string findTool(std::string_view name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/sbin:/usr/bin:/bin";
  std::stringstream folders(path);
  for (std::string folder; std::getline(folders, folder, ':');) {
    std::string candidate = folder + "/" + std::string(name);
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Starts a program with its output thrown away; with `diesWithUs` it is ended by the kernel
// when this program ends, whatever way.
pid_t spawn(const std::vector<std::string>& argv, bool diesWithUs) {
  // Taken before the fork so the child can compare: if the parent died before prctl took effect,
  // no signal would come, but getppid() would give another number.
  pid_t parent = ::getpid();
  pid_t child = ::fork();
  if (child != 0) return child;
  if (diesWithUs) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
  }
  int quiet = ::open("/dev/null", O_RDWR);
  ::dup2(quiet, 0);
  ::dup2(quiet, 1);
  ::dup2(quiet, 2);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

bool runs(const std::vector<std::string>& argv) {
  pid_t child = spawn(argv, false);
  int status = 0;
  // A failed fork gives -1, which waitpid would read as any child, so it is ruled out first. A
  // tool that cannot be executed exits with 127 and counts as failed.
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// A free loop device holding the image, detached by the kernel once the last user closes it.
int attachLoop(const std::string& image, std::string& device, std::string& whyNot) {
  int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) {
    whyNot = "manca /dev/loop-control";
    return -1;
  }
  int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
  for (int tries = 0; tries < 20 && backing >= 0; ++tries) {
    // This names a free device without reserving it, so LOOP_SET_FD can still lose the race; up to
    // 20 rounds ask again.
    int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) break;
    device = "/dev/loop" + std::to_string(number);
    int loop = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (loop < 0) continue;
    if (::ioctl(loop, LOOP_SET_FD, backing) == 0) {
      loop_info64 info{};
      info.lo_flags = LO_FLAGS_AUTOCLEAR;
      ::ioctl(loop, LOOP_SET_STATUS64, &info);
      ::close(backing);
      ::close(control);
      // The caller keeps this descriptor open: with autoclear set, closing it before the driver
      // opens the device would detach the image.
      return loop;
    }
    ::close(loop);  // taken meanwhile by someone else: the next free one
  }
  if (backing >= 0) ::close(backing);
  ::close(control);
  whyNot = "nessun dispositivo loop libero";
  return -1;
}

bool isMountedFuse(const std::filesystem::path& folder) {
  struct statfs info {};
  // Until the driver has mounted, statfs succeeds too, answering for the file system that holds
  // the folder, so the type must be compared.
  return ::statfs(folder.c_str(), &info) == 0 && info.f_type == kFuseMagic;
}

}  // namespace

std::string_view describe(FileSystem kind) {
  switch (kind) {
    case FileSystem::exfat: return "exFAT (exfat-fuse su un dispositivo loop)";
    case FileSystem::fat: return "FAT (fusefat)";
    case FileSystem::tmpfs: return "un tmpfs piccolo";
  }
  return "?";
}

std::unique_ptr<MountedFolder> MountedFolder::mount(FileSystem kind, int megabytes, std::string& whyNot) {
  std::unique_ptr<MountedFolder> folder(new MountedFolder(kind));
  whyNot = folder->start(megabytes);
  if (!whyNot.empty()) return nullptr;  // the destructor took back what was made
  return folder;
}

std::string MountedFolder::start(int megabytes) {
  if (::geteuid() != 0) return "serve l'utente root per montare";
  if (kind_ != FileSystem::tmpfs && ::access("/dev/fuse", R_OK | W_OK) != 0) return "manca /dev/fuse";
  std::string makeFs, driver;
  if (kind_ != FileSystem::tmpfs) {
    makeFs = findTool(kind_ == FileSystem::exfat ? "mkfs.exfat" : "mkfs.vfat");
    driver = findTool(kind_ == FileSystem::exfat ? "mount.exfat-fuse" : "fusefat");
    if (makeFs.empty())
      return kind_ == FileSystem::exfat ? "manca mkfs.exfat (exfatprogs)" : "manca mkfs.vfat (dosfstools)";
    if (driver.empty())
      return kind_ == FileSystem::exfat ? "manca mount.exfat-fuse (exfat-fuse)" : "manca fusefat";
  }
  keepMountsToThisProgram();
  std::string pattern = (std::filesystem::temp_directory_path() / "quarvento-fs-XXXXXX").string();
  // mkdtemp fills in the X's in place, so pattern then holds the real path. Until then work_ is
  // empty and stop() removes nothing.
  if (::mkdtemp(pattern.data()) == nullptr) return "non posso creare una cartella temporanea";
  work_ = pattern;
  mountPoint_ = work_ / "cartella";
  std::filesystem::create_directory(mountPoint_);
  if (kind_ == FileSystem::tmpfs) {
    std::string options = "size=" + std::to_string(megabytes) + "m,mode=0777";
    if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
      return std::string("mount di tmpfs rifiutato: ") + std::strerror(errno);
    mounted_ = true;
    return {};
  }
  std::string image = (work_ / "immagine").string();
  std::ofstream{image};
  // Shifting by 20 turns megabytes into bytes: 8 becomes 8388608. The empty file is grown to that
  // size before it is formatted.
  std::filesystem::resize_file(image, static_cast<std::uintmax_t>(megabytes) << 20);
  if (!runs({makeFs, image})) return makeFs + " non ha creato il file system";
  std::vector<std::string> command;
  if (kind_ == FileSystem::exfat) {
    std::string device, whyNot;
    loopFd_ = attachLoop(image, device, whyNot);
    if (loopFd_ < 0) return whyNot;
    command = {driver, "-d", device, mountPoint_.string()};  // -d: in the foreground
  } else {
    command = {driver, "-f", "-o", "rw+", image, mountPoint_.string()};
  }
  driver_ = spawn(command, true);
  // Set before the mount is confirmed, so that after a timeout stop() still tries to unmount what
  // the driver may have mounted late.
  mounted_ = true;
  for (auto deadline = std::chrono::steady_clock::now() + kMountWait;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
    if (isMountedFuse(mountPoint_)) return {};
    int status = 0;
    if (::waitpid(driver_, &status, WNOHANG) == driver_) {
      // waitpid has already collected the driver and its number may be reused; clearing it keeps
      // stop() from waiting for it or killing it.
      driver_ = -1;
      return driver + " si è fermato senza montare";
    }
  }
  return driver + " non ha montato in tempo";
}

void MountedFolder::stop() {
  std::error_code ignored;
  // A test that worked inside the folder may still stand in it.
  if (std::filesystem::current_path(ignored).string().starts_with(mountPoint_.string()))
    std::filesystem::current_path(work_.parent_path(), ignored);
  // An ordinary unmount fails while something still uses the folder; the lazy detach then takes it
  // out of the tree at once.
  if (mounted_ && ::umount2(mountPoint_.c_str(), 0) != 0) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  mounted_ = false;
  if (driver_ > 0) {
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + 5s;
    // Zero means still running: the driver has five seconds after the unmount to exit before it is
    // killed and collected.
    while (::waitpid(driver_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(driver_, SIGKILL);
        ::waitpid(driver_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(10ms);
    }
    driver_ = -1;
  }
  if (loopFd_ >= 0) {
    ::ioctl(loopFd_, LOOP_CLR_FD, 0);
    ::close(loopFd_);
    loopFd_ = -1;
  }
  // Comes last because the driver or loop device uses the image until here, and an earlier removal
  // would delete through the mounted folder.
  if (!work_.empty()) std::filesystem::remove_all(work_, ignored);
}

MountedFolder::~MountedFolder() { stop(); }

}  // namespace quarvento::reliability
