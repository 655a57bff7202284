// Opening and reading a record's file under its lock.
#include "openrec.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fileio.h"
#include "reclock.h"

// The lock tried once, a signal's interruption aside.
static int lock_now(int fd, int how) {
  int got;
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK; only EINTR repeats.
  while ((got = flock(fd, how | LOCK_NB)) != 0 && errno == EINTR) {}
  return got;
}

int read_locked(int fd, int how, lock_wait w, lock_waits *waits, void *rec, std::size_t n, rec_read &r) {
  r = {};
  struct stat st;
  if (fstat(fd, &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    r.not_regular = !S_ISDIR(st.st_mode);
    errno = r.not_regular ? EINVAL : EISDIR;
    return -1;
  }
  r.size = st.st_size;
  int locked = w == lock_wait::bounded ? rec_lock(fd, how, waits) : lock_now(fd, how);
  // Saved before read_all can change errno; a lock not taken does not stop the read.
  r.lock = locked == 0 ? 0 : errno;
  r.got = read_all(fd, rec, n);
  // A short read still returns 0, so callers compare r.got with n.
  return r.got < 0 ? -1 : 0;
}

int open_rec(const char *name, int access, int how, lock_wait w, lock_waits *waits, void *rec, std::size_t n, int &fd, rec_read &r) {
  // Cleared here too, since a failed open never reaches read_locked.
  r = {};
  fd = open(name, access | open_flags);
  if (fd < 0) return -1;
  if (read_locked(fd, how, w, waits, rec, n, r) == 0) return 0;
  // close may change errno, and the caller needs the failed step's.
  int err = errno;
  close(fd);
  fd = -1;
  errno = err;
  return -1;
}
