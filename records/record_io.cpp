// Whole-record reads and writes at offset 0, and the loads, saves and
// reloads of a record kept in memory with its marks. Configuration files
// fail silently: the program keeps working on the record in memory.
//
// Another program may change the same files at any time (umbrctl, a second
// umbrsetup). So a load and a save go through the one update (update.h),
// which puts only this program's own edits (the marked fields) on top of
// the record as the file holds it; the rest of the record in memory then
// follows the file.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <sys/file.h>
#include <vector>

#include "mudvar.h"
#include "reclock.h"
#include "update.h"

static const int open_flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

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

void load_rec(const char *name, const rec_kind &k, void *rec, uint8_t *mark) {
  rec_lock_new();
  update_rec(name, k, static_cast<uint8_t *>(rec), up_start::defaults, {});
  std::memset(mark, 0, k.size);
}

void save_rec(const char *name, const rec_kind &k, void *rec, uint8_t *mark) {
  auto *r = static_cast<uint8_t *>(rec);
  std::vector<edit> edits;
  for (int i = 0; i < k.nfields; i++) {
    const field_def &f = k.fields[i];
    bool marked = false;
    for (unsigned b = 0; b < f.span; b++) marked |= mark[f.off + b] != 0;
    if (!marked) continue;
    // A text as far as its length byte goes: the bytes past it are the file's.
    unsigned n = f.kind == field_kind::text ? 1 + (r[f.off] < f.size ? r[f.off] : f.size) : f.span;
    edits.push_back({&f, std::vector<uint8_t>(r + f.off, r + f.off + n)});
  }
  rec_lock_new();
  if (update_rec(name, k, r, up_start::record, edits).how != up_how::error) std::memset(mark, 0, k.size);
}

int reload_rec(const char *name, const rec_kind &k, void *rec, const uint8_t *mark) {
  std::size_t n = k.size;
  int fd = open(name, O_RDONLY | open_flags);
  if (fd < 0) return rr_same;
  // Never a wait: a screen that waits for a key must answer it.
  int lk;
  while ((lk = flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {}
  if (lk != 0 && errno == EWOULDBLOCK) {
    close(fd);
    return rr_busy;
  }
  uint8_t file[sizeof(TMAINTREC)];  // the largest record
  static_assert(sizeof(TMAINTREC) >= sizeof(TCONFIGREC) && sizeof(TMAINTREC) >= sizeof(TCFG3REC));
  long got = read_all(fd, file, n);
  close(fd);
  if (got < 0 || static_cast<std::size_t>(got) < n) return rr_same;  // missing or short: left as it is
  auto *r = static_cast<uint8_t *>(rec);
  for (std::size_t b = 0; b < n; b++)
    if (mark[b]) file[b] = r[b];
  if (std::memcmp(file, r, n) == 0) return rr_same;
  std::memcpy(r, file, n);
  return rr_changed;
}
