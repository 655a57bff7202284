// The lock table's file rules, without a screen: see locktable.h.
#include "locktable.h"
#include "nodename.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

const char LOCKNAME[] = "lockfile.lck";

static bool FAIL(LOCKFAULT &f, std::string name, const char *op, int err) {
  f = {std::move(name), op, err};
  return false;
}

int LOCKOPENRW(const char *name) {
  int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == EROFS) fd = open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  return fd;
}

// A failed open is reported as itself: it is the true cause of the write
// that could not follow. No read-only retry, since this handle has to write.
int LOCKCREATE(LOCKFAULT &f) {
  int fd = open(LOCKNAME, O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) FAIL(f, LOCKNAME, "create", errno);
  return fd;
}

// The table goes over the old one before the file is cut to 256 bytes, so
// a write that fails leaves the old table rather than an empty file.
bool LOCKREWRITE(int fd, bool made, const TLOCKFILE &t, LOCKFAULT &f) {
  errno = 0;
  if (!WRITEALL(fd, &t, sizeof t)) {
    int err = errno ? errno : EIO;
    if (made) unlink(LOCKNAME);
    return FAIL(f, LOCKNAME, "write", err);
  }
  if (ftruncate(fd, sizeof t) != 0) return FAIL(f, LOCKNAME, "truncate", errno);
  return true;
}

bool LOCKPROBE(int n, uint8_t &flag, LOCKFAULT &f) {
  std::string name = NODENAME(n);
  int fd = LOCKOPENRW(name.c_str());
  flag = fd >= 0;
  if (fd >= 0 && close(fd) != 0) return FAIL(f, name, "close", errno);
  return true;
}

bool LOCKSAVE(const TLOCKFILE &t, LOCKFAULT &f) {
  int fd = LOCKCREATE(f);
  if (fd < 0) return false;
  if (!LOCKREWRITE(fd, false, t, f)) {
    close(fd);
    return false;
  }
  if (close(fd) != 0) return FAIL(f, LOCKNAME, "close", errno);
  return true;
}
