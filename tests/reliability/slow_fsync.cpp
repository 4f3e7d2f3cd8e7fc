// Preloaded into a program under test (LD_PRELOAD): every fsync takes a second, as on a
// stalled disk or a slow USB stick.

#include <sys/syscall.h>
#include <unistd.h>

extern "C" int fsync(int fd) {
  ::usleep(1'000'000);
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
