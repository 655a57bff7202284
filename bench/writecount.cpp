// Preloaded into the program under measure: logs the size of every write to
// the terminal (standard output) to the file named by UMBR_WRITELOG.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using WriteFn = ssize_t (*)(int, const void *, size_t);

extern "C" ssize_t write(int fd, const void *buf, size_t n) {
  static WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  static int log = -2;
  if (log == -2) {
    const char *path = std::getenv("UMBR_WRITELOG");
    log = path ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644) : -1;
  }
  ssize_t r = real(fd, buf, n);
  if (fd == STDOUT_FILENO && log >= 0) {
    char line[32];
    int len = std::snprintf(line, sizeof line, "%zu\n", n);
    real(log, line, static_cast<size_t>(len));
  }
  return r;
}
