// Preloaded into quarventos under the screen reader: the terminal of a busy machine. Linux
// hands a write on to the other end of a terminal in pieces of 2048 bytes, and under load
// the program can be held after one of them, or after its write, while the reader takes in
// what has come so far: here every piece of a screen is followed by such a pause.

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::size_t kPiece = 2048;
constexpr std::size_t kScreenSized = 512;  // smaller: an echoed key or a word
constexpr timespec kHeld{0, 60'000'000};

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t count) {
  using Real = ssize_t (*)(int, const void*, size_t);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "write"));
  if (count < kScreenSized || isatty(fd) == 0) return real(fd, bytes, count);
  ssize_t written = real(fd, bytes, std::min(count, kPiece));
  nanosleep(&kHeld, nullptr);
  return written;  // the rest comes in the caller's next write, as after any short write
}
