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
#include <cstring>

#include "fileio.h"
#include "mudvar.h"
#include "reclock.h"

static const unsigned door_at = offsetof(TCONFIGREC, DOORTYPE), wfc_at = offsetof(TCONFIGREC, WFC);

static const field_def *field_at(const rec_kind &k, unsigned off) {
  for (int i = 0; i < k.nfields; i++)
    if (k.fields[i].off == off) return &k.fields[i];
  return nullptr;
}

std::vector<edit> edits_of(const rec_kind &k, const uint8_t *was, const uint8_t *now) {
  std::vector<edit> v;
  for (int i = 0; i < k.nfields; i++) {
    const field_def &f = k.fields[i];
    if (std::memcmp(was + f.off, now + f.off, f.span) == 0) continue;
    unsigned n = f.span;
    if (f.kind == field_kind::text) {
      unsigned len = 1 + static_cast<unsigned>(text_len(now[f.off], f.size));
      if (std::memcmp(was + f.off + len, now + f.off + len, f.span - len) == 0) n = len;
    }
    v.push_back({&f, std::vector<uint8_t>(now + f.off, now + f.off + n)});
    // A door type carries its wfc, whatever it is: no wfc follows the type.
    if (&k == &node_kind && f.off == door_at && now[wfc_at] == was[wfc_at])
      v.push_back({field_at(k, wfc_at), {now[wfc_at]}});
  }
  return v;
}

void apply_edits(const rec_kind &k, uint8_t *rec, const std::vector<edit> &edits) {
  bool wfc = false;
  for (const edit &e : edits) wfc |= e.field->off == wfc_at && &k == &node_kind;
  for (const edit &e : edits) {
    std::size_t n = e.bytes.size() < e.field->span ? e.bytes.size() : e.field->span;
    if (&k == &node_kind && e.field->off == door_at && n && !wfc) put_door_type(rec, e.bytes[0], door_wfc_rule::on_change);
    std::memcpy(rec + e.field->off, e.bytes.data(), n);
  }
}

// On a failure the part of the failing field that went out goes back,
// then the fields written before it. The error told stays the write's; a
// field whose old bytes could not go back is named in torn.
static void put_back(int fd, const uint8_t *old, const field_def *failed, std::size_t took,
                     const std::vector<const field_def *> &done, updated &u) {
  if (took && write_all(fd, old + failed->off, took, failed->off) != 0) u.torn.push_back(failed);
  for (const field_def *f : done)
    if (write_all(fd, old + f->off, f->span, f->off) != 0) u.torn.push_back(f);
}

// The fields that a whole-record write reached in its first took bytes,
// named when putting the file back failed.
static void torn_within(const rec_kind &k, std::size_t took, updated &u) {
  for (int i = 0; i < k.nfields; i++)
    if (k.fields[i].off < took) u.torn.push_back(&k.fields[i]);
}

updated update_rec(const char *name, const rec_kind &k, uint8_t *rec, up_start start, const std::vector<edit> &edits) {
  std::size_t n = k.size;
  std::vector<uint8_t> base(rec, rec + n), old(n, 0);
  // The record as a missing file gets it: the caller's, the defaults over
  // it where asked, then the edits. A file that cannot be read leaves rec so.
  auto wanted = [&] {
    if (start == up_start::defaults) defaults(k, rec);
    apply_edits(k, rec, edits);
  };
  updated u{up_how::error, 0};  // an error until the update succeeds
  auto fail = [&](int fd, int err) {
    wanted();
    if (fd >= 0) close(fd);
    errno = err;
    return u;
  };
  bool made = false;
  int fd = open(name, O_RDWR | open_flags);
  int openerr = fd < 0 ? errno : 0;
  if (fd < 0 && openerr == ENOENT) {
    wanted();
    made_how how;
    int got = make_file(name, rec, n, 0664, O_RDWR | open_flags, fd, how);
    if (got == 0 && how == made_how::whole) return {up_how::created, 0};
    // Made by another meanwhile: changed as found. Made empty here: written
    // whole, and gone again on failure.
    std::memcpy(rec, base.data(), n);
    made = how == made_how::empty;
    openerr = fd < 0 ? errno : 0;
  } else if (fd < 0) {
    fd = open(name, O_RDONLY | open_flags);  // readable, not writable: read, the write then refused
  }
  if (fd < 0) return fail(fd, openerr);
  struct stat st;
  if (fstat(fd, &st) != 0) return fail(fd, errno);
  if (!S_ISREG(st.st_mode)) {
    u.not_regular = !S_ISDIR(st.st_mode);
    return fail(fd, u.not_regular ? EINVAL : EISDIR);
  }
  u.lock = rec_lock(fd, LOCK_EX) == 0 ? 0 : errno;
  long had = read_all(fd, old.data(), n);
  if (had < 0) return fail(fd, errno);
  bool whole = static_cast<std::size_t>(had) == n;
  made = made && had == 0;  // another program may have written it first
  if (whole) {
    std::memcpy(rec, old.data(), n);
  } else if (start == up_start::defaults) {
    std::memcpy(rec, old.data(), static_cast<std::size_t>(had));
    defaults(k, rec);
  }
  apply_edits(k, rec, edits);

  // The fields that differ, the door type last.
  std::vector<const field_def *> order;
  for (int pass = 0; pass < 2 && whole; pass++)
    for (int i = 0; i < k.nfields; i++) {
      const field_def &f = k.fields[i];
      if ((f.kind == field_kind::door) != (pass == 1)) continue;
      if (std::memcmp(old.data() + f.off, rec + f.off, f.span) != 0) order.push_back(&f);
    }
  if (whole && order.empty()) {
    u.how = close(fd) == 0 ? up_how::same : up_how::error;
    return u;
  }
  int err = 0;
  std::size_t took = 0;
  if (whole) {
    std::vector<const field_def *> done;
    for (const field_def *f : order) {
      if (write_all(fd, rec + f->off, f->span, f->off, &took) != 0) {
        err = errno;
        put_back(fd, old.data(), f, took, done, u);
        break;
      }
      done.push_back(f);
    }
  } else if (write_all(fd, rec, n, 0, &took) != 0) {  // missing or short: nothing worth keeping, so the whole record
    err = errno;
    if (!made) {
      bool back = had <= 0 || write_all(fd, old.data(), static_cast<std::size_t>(had)) == 0;
      back = (static_cast<std::size_t>(st.st_size) >= n || ftruncate(fd, st.st_size) == 0) && back;
      if (!back) torn_within(k, took, u);
    }
  }
  if (close(fd) != 0 && !err) err = errno;
  if (err && made && unlink(name) != 0) torn_within(k, took, u);
  if (err) {
    errno = err;
    return u;  // still up_how::error
  }
  u.how = made ? up_how::created : up_how::written;
  return u;
}
