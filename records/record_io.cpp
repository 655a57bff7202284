// Whole-record reads and writes. Configuration files fail silently: the
// caller keeps working on the record in memory.
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "mudvar.h"

bool WRITEALL(int fd, const void *buf, std::size_t n) {
  auto *p = static_cast<const char *>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = pwrite(fd, p + done, n - done, static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<std::size_t>(w);
  }
  return true;
}

// Reads up to n bytes from offset 0 straight into rec; what a short file holds
// lands in rec all the same. True only when all n bytes came. A pipe or a
// terminal in the file's place gives what it has at once, never a wait.
bool LOADREC(const char *name, void *rec, std::size_t n) {
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  auto *p = static_cast<char *>(rec);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, p + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  close(fd);
  return got == n;
}

// Rewrites the first n bytes in place; a longer file keeps its tail.
void SAVEREC(const char *name, const void *rec, std::size_t n) {
  int fd = open(name, O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0664);
  if (fd < 0) return;
  WRITEALL(fd, rec, n);
  close(fd);
}
