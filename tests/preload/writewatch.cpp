// A library that the tests preload into umbrsetup or umbrctl to watch the
// writes the program makes, from outside the installed code:
//   PRELOAD_HOLD_FILE, PRELOAD_HOLD_PIPE: the first write to that file waits
//     until a byte can be read from that named pipe. The test sees the wait
//     begin when it can open the pipe for writing, and a byte lets it go on.
//   PRELOAD_PWRITE_LOG: each pwrite appends "path offset count" as a line
//     to that file, so that a test can read the order of a program's writes.
// Every call goes on to the next definition of the function, the C library's
// (or a sanitizer's in front of it), whatever the library does first.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> held{false};

// The definition that a call goes on to: the one loaded after this library.
template <class F>
F next(const char *name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using write_fn = ssize_t (*)(int, const void *, size_t);
write_fn real_write() {
  static const auto real = next<write_fn>("write");
  return real;
}

// The file behind a descriptor, as an absolute path without links; false
// for a descriptor that has no such name.
bool path_of(int fd, char (&out)[PATH_MAX]) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, out, sizeof out - 1);
  if (n < 0) return false;
  out[n] = '\0';
  return out[0] == '/';
}

// Whether fd is the file that the variable names.
bool is_named(int fd, const char *file) {
  char want[PATH_MAX], have[PATH_MAX];
  return realpath(file, want) && path_of(fd, have) && strcmp(want, have) == 0;
}

// Only the first write to the named file waits for the test's byte; every
// later one goes straight on.
void hold(int fd) {
  const char *file = getenv("PRELOAD_HOLD_FILE"), *until = getenv("PRELOAD_HOLD_PIPE");
  if (!file || !until || held.load() || !is_named(fd, file) || held.exchange(true)) return;
  int err = errno;  // the program's errno, whatever the hold does
  int h = open(until, O_RDONLY | O_CLOEXEC);
  if (h >= 0) {
    char c;
    while (read(h, &c, 1) < 0 && errno == EINTR) {}
    close(h);
  }
  errno = err;
}

// One line per pwrite, written with a single append so that lines from
// several programs never mix.
void log_pwrite(int fd, size_t n, off_t at) {
  const char *to = getenv("PRELOAD_PWRITE_LOG");
  char path[PATH_MAX];
  if (!to || !path_of(fd, path)) return;
  int err = errno;
  char line[PATH_MAX + 64];
  int len = snprintf(line, sizeof line, "%s %lld %zu\n", path, static_cast<long long>(at), n);
  int out = open(to, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (out >= 0 && len > 0) {
    ssize_t w = real_write()(out, line, static_cast<size_t>(len));
    (void)w;  // a lost line fails the test that reads the log
  }
  if (out >= 0) close(out);
  errno = err;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void *buf, size_t n) {
  hold(fd);
  return real_write()(fd, buf, n);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t at) {
  static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
  hold(fd);
  log_pwrite(fd, n, at);
  return real(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void *buf, size_t n, off64_t at) {
  static const auto real = next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
  hold(fd);
  log_pwrite(fd, n, at);
  return real(fd, buf, n, at);
}

}  // extern "C"
