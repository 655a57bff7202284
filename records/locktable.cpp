// The lock table's file rules, without a screen: see locktable.h.
#include "locktable.h"
#include "fileio.h"
#include "journal.h"
#include "nodename.h"
#include "openrec.h"
#include "reclock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char lock_name[] = "lockfile.lck";

// The fault's place set, errno kept as the failed step left it.
static int fail(lock_fault &f, std::string name, const char *op) {
  int err = errno;
  f = {std::move(name), op};
  errno = err;
  return -1;
}

int lock_open_rw(const char *name) {
  int fd = open(name, O_RDWR | open_flags);
  if (fd < 0 && errno == EROFS) fd = open(name, O_RDONLY | open_flags);
  return fd;
}

// A failed open is reported as itself: it is the true cause of the write
// that could not follow. No read-only retry, since this handle has to write.
int lock_create(lock_fault &f) {
  int fd = open(lock_name, O_RDWR | O_CREAT | open_flags, 0666);
  if (fd < 0) fail(f, lock_name, "create");
  return fd;
}

// The old bytes and length are read under the lock, as every record is,
// and put back when the write or the cut fails; a file made for this write
// goes again. The table goes over the old one before the file is cut to 256
// bytes, so a write that fails leaves the old table rather than an empty
// file.
int lock_rewrite(int fd, bool made, const TLOCKFILE &t, lock_fault &f, int &lock, lock_waits *waits, journal *j) {
  TLOCKFILE old{};
  rec_read r;
  int got = read_locked(fd, LOCK_EX, lock_wait::bounded, waits, &old, sizeof old, r);
  lock = r.lock;
  if (got != 0) {
    int err = errno;
    flock(fd, LOCK_UN);  // taken or not, let go of
    errno = err;
    return fail(f, lock_name, "read");
  }
  std::size_t took = sizeof t;
  if (j) journal_take(*j);
  const char *op = write_all(fd, &t, sizeof t, 0, &took) != 0 ? "write" : ftruncate(fd, sizeof t) != 0 ? "truncate" : nullptr;
  if (!op) {
    if (j)
      journal_append(*j, journal_whole(*j, "lock", lock_name, made ? -1 : r.size, old.LOCKED, static_cast<std::size_t>(r.got),
                                       t.LOCKED, sizeof t),
                     lock_name);
    if (lock == 0) flock(fd, LOCK_UN);
    return 0;
  }
  int err = errno;
  bool back;
  if (made) {
    back = unlink(lock_name) == 0;
  } else {
    std::size_t n = took < static_cast<std::size_t>(r.got) ? took : static_cast<std::size_t>(r.got);
    back = write_all(fd, &old, n) == 0;
    back = (r.size >= static_cast<off_t>(took) || ftruncate(fd, r.size) == 0) && back;
  }
  if (lock == 0) flock(fd, LOCK_UN);
  errno = err;
  fail(f, lock_name, op);
  f.torn = !back;
  return -1;
}

int lock_probe(int n, uint8_t &flag, lock_fault &f) {
  std::string name = node_name(n);
  int fd = lock_open_rw(name.c_str());
  flag = fd >= 0;
  if (fd >= 0 && close(fd) != 0) return fail(f, name, "close");
  return 0;
}

// A missing table is made whole before it has a name, so that a start-up
// never reads it short; where the file system cannot, it is made in place
// and written under its lock. An existing one is rewritten under the same
// exclusive lock that start-ups read it under.
int lock_save(const TLOCKFILE &t, lock_fault &f, int &lock, lock_waits *waits, journal *j) {
  lock = 0;
  int fd = open(lock_name, O_RDWR | open_flags);
  bool made = false;
  if (fd < 0 && errno == ENOENT) {
    made_how how;
    if (j) journal_take(*j);
    if (make_file(lock_name, &t, sizeof t, 0666, O_RDWR | open_flags, fd, how) == 0 && how == made_how::whole) {
      if (j) journal_append(*j, journal_whole(*j, "lock", lock_name, -1, nullptr, 0, t.LOCKED, sizeof t), lock_name);
      return 0;
    }
    made = how == made_how::empty;
  }
  if (fd < 0) {
    // Reported as a create, as the open that could not follow was meant to.
    fd = lock_create(f);
    if (fd < 0) return -1;
  }
  if (lock_rewrite(fd, made, t, f, lock, waits, j) != 0) {
    int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  if (close(fd) != 0) return fail(f, lock_name, "close");
  return 0;
}
