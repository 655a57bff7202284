// Whole reads and writes at an offset, and files made in one piece.
#include "fileio.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

int write_all(int fd, const void *buf, std::size_t n, std::size_t at, std::size_t *took) {
  auto *p = static_cast<const char *>(buf);
  std::size_t done = 0;
  while (done < n) {
    if (took) *took = done;
    ssize_t w = pwrite(fd, p + done, n - done, static_cast<off_t>(at + done));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return -1;
    // A write that takes no byte and names no error: EIO, the device's
    // failure, rather than ENOSPC, which would be a guess at the cause.
    if (w == 0) {
      errno = EIO;
      return -1;
    }
    done += static_cast<std::size_t>(w);
  }
  if (took) *took = done;
  return 0;
}

long read_all(int fd, void *buf, std::size_t n) {
  auto *p = static_cast<char *>(buf);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = pread(fd, p + got, n - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long>(got);
}

int create_whole(const char *name, const void *rec, std::size_t n, unsigned mode) {
#ifdef O_TMPFILE
  int fd = open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return -1;
  int made = -1;
  if (write_all(fd, rec, n) == 0) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) made = 0;
    else if (errno != EEXIST && linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) made = 0;  // no /proc
  }
  int err = errno;
  close(fd);
  if (made != 0) errno = err;
  return made;
#else
  (void)name, (void)rec, (void)n, (void)mode;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// The file is made whole before it has a name, so that no reader ever
// finds it short. Where that fails, a name that exists after all is one
// that another program made meanwhile; else the file is made in place.
int make_file(const char *name, const void *rec, std::size_t n, unsigned mode, int flags, int &fd, made_how &how) {
  fd = -1;
  how = made_how::whole;
  if (create_whole(name, rec, n, mode) == 0) return 0;
  how = made_how::found;
  if (errno == EEXIST) fd = open(name, flags);
  if (fd < 0) {
    fd = open(name, flags | O_CREAT | O_EXCL, static_cast<mode_t>(mode));
    if (fd >= 0) how = made_how::empty;
    else if (errno == EEXIST) fd = open(name, flags | O_CREAT, static_cast<mode_t>(mode));
  }
  return fd < 0 ? -1 : 0;
}
