// The record update shared by umbrsetup's saves and loads and umbrctl's
// writes. A field is written whole or not at all, never the whole record
// over a field that another program changed since this one read it: a
// writer that is stopped, slow or went on without the lock can then only
// replace the fields it was asked to change.
#include "update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "mudvar.h"
#include "reclock.h"

static const int OPENFLAGS = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

static const unsigned DOORAT = offsetof(TCONFIGREC, DOORTYPE), WFCAT = offsetof(TCONFIGREC, WFC);

static const FIELD *FIELDAT(const RECKIND &k, unsigned off) {
  for (int i = 0; i < k.NF; i++)
    if (k.F[i].OFF == off) return &k.F[i];
  return nullptr;
}

std::vector<EDIT> EDITSOF(const RECKIND &k, const uint8_t *was, const uint8_t *now) {
  std::vector<EDIT> v;
  for (int i = 0; i < k.NF; i++) {
    const FIELD &f = k.F[i];
    if (std::memcmp(was + f.OFF, now + f.OFF, f.SPAN) == 0) continue;
    unsigned n = f.SPAN;
    if (f.K == TEXT) {
      unsigned len = 1 + (now[f.OFF] < f.SIZE ? now[f.OFF] : f.SIZE);
      if (std::memcmp(was + f.OFF + len, now + f.OFF + len, f.SPAN - len) == 0) n = len;
    }
    v.push_back({&f, std::vector<uint8_t>(now + f.OFF, now + f.OFF + n)});
    // A door type carries its wfc, whatever it is: no wfc follows the type.
    if (&k == &NODEKIND && f.OFF == DOORAT && now[WFCAT] == was[WFCAT])
      v.push_back({FIELDAT(k, WFCAT), {now[WFCAT]}});
  }
  return v;
}

void APPLYEDITS(const RECKIND &k, uint8_t *rec, const std::vector<EDIT> &edits) {
  bool wfc = false;
  for (const EDIT &e : edits) wfc |= e.F->OFF == WFCAT && &k == &NODEKIND;
  for (const EDIT &e : edits) {
    std::size_t n = e.BYTES.size() < e.F->SPAN ? e.BYTES.size() : e.F->SPAN;
    if (&k == &NODEKIND && e.F->OFF == DOORAT && n && !wfc) PUTDOORTYPE(rec, e.BYTES[0], WFC_ON_CHANGE);
    std::memcpy(rec + e.F->OFF, e.BYTES.data(), n);
  }
}

// The test suite's one way to hold an update between its read and its
// write, its lock held: with UMBR_HOLDUPDATE naming a pipe, an update that
// is about to write opens the pipe and waits for a byte from it.
static void HOLDFORTEST() {
  const char *p = std::getenv("UMBR_HOLDUPDATE");
  if (!p || !*p) return;
  int h = open(p, O_RDONLY | O_CLOEXEC);
  if (h < 0) return;
  char c;
  while (read(h, &c, 1) < 0 && errno == EINTR) {}
  close(h);
}

// Fields written so far go back on a failure, best effort: the error told
// is the write's.
static void PUTBACK(int fd, const uint8_t *old, const std::vector<const FIELD *> &done) {
  for (const FIELD *f : done) WRITEALL(fd, old + f->OFF, f->SPAN, f->OFF);
}

UPDATED UPDATEREC(const char *name, const RECKIND &k, uint8_t *rec, UPSTART start, const std::vector<EDIT> &edits) {
  std::size_t n = k.SIZE;
  std::vector<uint8_t> base(rec, rec + n), old(n, 0);
  // The record as a missing file gets it: the caller's, the defaults over
  // it where asked, then the edits. A file that cannot be read leaves rec so.
  auto wanted = [&] {
    if (start == START_DEFAULTS) DEFAULTS(k, rec);
    APPLYEDITS(k, rec, edits);
  };
  UPDATED u{UP_ERROR, 0};  // an error until the update succeeds
  auto fail = [&](int fd, int err) {
    wanted();
    if (fd >= 0) close(fd);
    errno = err;
    return u;
  };
  bool made = false;
  int fd = open(name, O_RDWR | OPENFLAGS);
  int openerr = fd < 0 ? errno : 0;
  if (fd < 0 && openerr == ENOENT) {
    wanted();
    if (CREATEWHOLE(name, rec, n) == 0) return {UP_CREATED, 0};
    bool taken = errno == EEXIST;
    std::memcpy(rec, base.data(), n);
    // Made by another meanwhile: changed as found.
    if (taken) fd = open(name, O_RDWR | OPENFLAGS);
    if (fd < 0) {
      fd = open(name, O_RDWR | O_CREAT | O_EXCL | OPENFLAGS, 0664);
      made = fd >= 0;
      // A link to a file yet to be: that file is made, and emptied on failure.
      if (fd < 0 && errno == EEXIST) fd = open(name, O_RDWR | O_CREAT | OPENFLAGS, 0664);
    }
    openerr = fd < 0 ? errno : 0;
  } else if (fd < 0) {
    fd = open(name, O_RDONLY | OPENFLAGS);  // readable, not writable: read, the write then refused
  }
  if (fd < 0) return fail(fd, openerr);
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(fd, errno);
  if (!S_ISREG(st.st_mode)) {
    u.not_regular = !S_ISDIR(st.st_mode);
    return fail(fd, u.not_regular ? EINVAL : EISDIR);
  }
  u.LOCK = RECLOCK(fd, LOCK_EX) == 0 ? 0 : errno;
  long had = READALL(fd, old.data(), n);
  if (had < 0) return fail(fd, errno);
  bool whole = static_cast<std::size_t>(had) == n;
  made = made && had == 0;  // another program may have written it first
  if (whole) {
    std::memcpy(rec, old.data(), n);
  } else if (start == START_DEFAULTS) {
    std::memcpy(rec, old.data(), static_cast<std::size_t>(had));
    DEFAULTS(k, rec);
  }
  APPLYEDITS(k, rec, edits);

  // The fields that differ, the door type last.
  std::vector<const FIELD *> order;
  for (int pass = 0; pass < 2 && whole; pass++)
    for (int i = 0; i < k.NF; i++) {
      const FIELD &f = k.F[i];
      if ((f.K == DOOR) != (pass == 1)) continue;
      if (std::memcmp(old.data() + f.OFF, rec + f.OFF, f.SPAN) != 0) order.push_back(&f);
    }
  if (whole && order.empty()) {
    u.HOW = close(fd) == 0 ? UP_SAME : UP_ERROR;
    return u;
  }
  HOLDFORTEST();
  int err = 0;
  if (whole) {
    std::vector<const FIELD *> done;
    for (const FIELD *f : order) {
      if (WRITEALL(fd, rec + f->OFF, f->SPAN, f->OFF) != 0) {
        err = errno;
        break;
      }
      done.push_back(f);
    }
    if (err) PUTBACK(fd, old.data(), done);
  } else if (WRITEALL(fd, rec, n) != 0) {  // missing or short: nothing worth keeping, so the whole record
    err = errno;
    if (!made) {
      if (had > 0) WRITEALL(fd, old.data(), static_cast<std::size_t>(had));
      int cut = static_cast<std::size_t>(st.st_size) < n ? ftruncate(fd, st.st_size) : 0;
      (void)cut;  // best effort: the error told is the write's
    }
  }
  if (close(fd) != 0 && !err) err = errno;
  if (err && made) unlink(name);
  if (err) {
    errno = err;
    return u;  // still UP_ERROR
  }
  u.HOW = made ? UP_CREATED : UP_WRITTEN;
  return u;
}
