// Whole-record reads and writes. Configuration files fail silently: the
// caller keeps working on the record in memory.
//
// Another program may change the same files at any time (umbrctl, a second
// umbrsetup). So every load, save and reload locks the file, and a save
// puts only this program's own edits (the marked bytes) on top of the
// record as the file holds it at that moment; the rest of the record in
// memory then follows the file.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "mudvar.h"
#include "reclock.h"

static const int OPENFLAGS = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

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

long READALL(int fd, void *buf, std::size_t n) {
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

// Up to n bytes, an error counting as none: a configuration file fails
// silently. A pipe or a terminal in the file's place gives what it has at
// once, never a wait.
static std::size_t READN(int fd, void *rec, std::size_t n) {
  long got = READALL(fd, rec, n);
  return got < 0 ? 0 : static_cast<std::size_t>(got);
}

// A record that is missing: made whole where the file system allows it, so
// that nobody ever reads it half written; elsewhere opened, created when
// still missing, for the caller to lock and write. -2: made whole.
static int MAKE(const char *name, const void *rec, std::size_t n) {
  if (CREATEWHOLE(name, rec, n) == CW_MADE) return -2;
  return open(name, O_RDWR | O_CREAT | OPENFLAGS, 0664);
}

void LOADREC(const char *name, void *rec, uint8_t *mark, std::size_t n, void (*deflt)()) {
  std::memset(mark, 0, n);
  int fd = open(name, O_RDWR | OPENFLAGS);
  if (fd < 0 && errno != ENOENT) fd = open(name, O_RDONLY | OPENFLAGS);  // readable, not writable
  if (fd < 0 && errno == ENOENT) {
    deflt();
    fd = MAKE(name, rec, n);
    if (fd == -2) return;
  }
  if (fd < 0) {  // unreadable: the defaults, saved where that works
    deflt();
    SAVEREC(name, rec, mark, n);
    return;
  }
  RECLOCK(fd, LOCK_EX);
  // A short file's bytes land in rec all the same, under the defaults.
  if (READN(fd, rec, n) < n) {
    deflt();
    WRITEALL(fd, rec, n);
  }
  close(fd);
}

void SAVEREC(const char *name, void *rec, uint8_t *mark, std::size_t n) {
  int fd = open(name, O_RDWR | OPENFLAGS);
  if (fd < 0 && errno == ENOENT) fd = MAKE(name, rec, n);
  if (fd == -2) {
    std::memset(mark, 0, n);
    return;
  }
  if (fd < 0) return;  // the marks stay: the next save tries again
  RECLOCK(fd, LOCK_EX);
  std::vector<uint8_t> file(n);
  auto *r = static_cast<uint8_t *>(rec);
  bool ok;
  if (READN(fd, file.data(), n) < n) {
    ok = WRITEALL(fd, rec, n);  // nothing worth keeping: the record as it is
  } else {
    std::vector<uint8_t> was = file;
    for (std::size_t k = 0; k < n; k++)
      if (mark[k]) file[k] = r[k];
    // Edits that the file already holds cost no write.
    ok = file == was || WRITEALL(fd, file.data(), n);
    std::memcpy(r, file.data(), n);
  }
  close(fd);
  if (ok) std::memset(mark, 0, n);
}

bool RELOADREC(const char *name, void *rec, const uint8_t *mark, std::size_t n) {
  int fd = open(name, O_RDONLY | OPENFLAGS);
  if (fd < 0) return false;
  RECLOCK(fd, LOCK_SH);
  std::vector<uint8_t> file(n);
  std::size_t got = READN(fd, file.data(), n);
  close(fd);
  if (got < n) return false;
  auto *r = static_cast<uint8_t *>(rec);
  for (std::size_t k = 0; k < n; k++)
    if (mark[k]) file[k] = r[k];
  if (std::memcmp(file.data(), r, n) == 0) return false;
  std::memcpy(r, file.data(), n);
  return true;
}
