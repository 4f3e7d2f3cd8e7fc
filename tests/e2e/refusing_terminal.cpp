// Preloaded into a program under test: a terminal that will not stop echoing. It refuses
// every change that turns echo off, or with REFUSING_TERMINAL=partly takes the rest of the
// change and reports success, as tcsetattr does when any of the modes took.

#include <dlfcn.h>
#include <termios.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int tcsetattr(int fd, int action, const termios* modes) {
  using Real = int (*)(int, int, const termios*);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
  if ((modes->c_lflag & ECHO) != 0) return real(fd, action, modes);
  const char* how = std::getenv("REFUSING_TERMINAL");
  if (how != nullptr && std::strcmp(how, "partly") == 0) {
    termios echoing = *modes;
    echoing.c_lflag |= ECHO;
    return real(fd, action, &echoing);
  }
  errno = EIO;
  return -1;
}
