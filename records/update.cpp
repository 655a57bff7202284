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
#include "journal.h"
#include "mudvar.h"
#include "openrec.h"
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

// The record as a missing file gets it: the caller's, the defaults over
// it where asked, then the edits.
static void wanted(const rec_kind &k, uint8_t *rec, up_start start, const std::vector<edit> &edits) {
  if (start == up_start::defaults) defaults(k, rec);
  apply_edits(k, rec, edits);
}

// The open. A missing file is made whole with the wanted record where the
// file system allows (how is whole); else rec goes back to the caller's
// start, and the file is opened as found or made empty here. An edit that
// expects bytes fails with ESTALE on a missing file, which it never makes.
// A file that can be read but not written is opened to be read, and its
// write refused later. 0, or -1 with the error of the open for writing.
static int open_for_update(const char *name, const rec_kind &k, uint8_t *rec, up_start start,
                           const std::vector<edit> &edits, int &fd, made_how &how, journal *j) {
  how = made_how::found;
  fd = open(name, O_RDWR | open_flags);
  if (fd >= 0) return 0;
  int err = errno;
  bool expects = false;
  for (const edit &e : edits) expects |= !e.expect.empty();
  if (err == ENOENT && expects) {
    err = ESTALE;  // a missing file holds nothing expected: an undo never makes one
  } else if (err == ENOENT) {
    std::vector<uint8_t> base(rec, rec + k.size);
    wanted(k, rec, start, edits);
    if (j) journal_take(*j);  // a failure leaves the change unrecorded, not undone
    int got = make_file(name, rec, k.size, 0664, O_RDWR | open_flags, fd, how);
    if (got == 0 && how == made_how::whole) return 0;
    err = errno;
    std::memcpy(rec, base.data(), k.size);
  } else {
    fd = open(name, O_RDONLY | open_flags);
  }
  errno = err;
  return fd < 0 ? -1 : 0;
}

// The fields that differ from the file's, the door type last.
static std::vector<const field_def *> changed_fields(const rec_kind &k, const uint8_t *old, const uint8_t *rec) {
  std::vector<const field_def *> order;
  for (int pass = 0; pass < 2; pass++)
    for (int i = 0; i < k.nfields; i++) {
      const field_def &f = k.fields[i];
      if ((f.kind == field_kind::door) != (pass == 1)) continue;
      if (std::memcmp(old + f.off, rec + f.off, f.span) != 0) order.push_back(&f);
    }
  return order;
}

// Each changed field over a whole file; on a failure the fields written
// are put back. 0, or the write's errno.
static int write_fields(int fd, const uint8_t *rec, const uint8_t *old, const std::vector<const field_def *> &order,
                        updated &u) {
  std::vector<const field_def *> done;
  for (const field_def *f : order) {
    std::size_t took = 0;
    if (write_all(fd, rec + f->off, f->span, f->off, &took) != 0) {
      int err = errno;
      put_back(fd, old, f, took, done, u);
      return err;
    }
    done.push_back(f);
  }
  return 0;
}

// A missing or short file holds nothing worth keeping, so the whole record
// goes over it; on a failure the old bytes and length go back, unless the
// file was made here and goes again. 0, or the write's errno.
static int write_whole(int fd, const rec_kind &k, const uint8_t *rec, const uint8_t *old, const rec_read &r, bool made,
                       std::size_t &took, updated &u) {
  std::size_t n = k.size;
  if (write_all(fd, rec, n, 0, &took) == 0) return 0;
  int err = errno;
  if (!made) {
    bool back = r.got <= 0 || write_all(fd, old, static_cast<std::size_t>(r.got)) == 0;
    back = (static_cast<std::size_t>(r.size) >= n || ftruncate(fd, r.size) == 0) && back;
    if (!back) torn_within(k, took, u);
  }
  return err;
}

// Whether each edit's field holds what the edit expects there: a file
// that is short or missing holds nothing expected.
static bool holds_expected(const uint8_t *old, bool whole, const std::vector<edit> &edits) {
  for (const edit &e : edits)
    if (!e.expect.empty() && (!whole || e.expect.size() > e.field->span ||
                              std::memcmp(old + e.field->off, e.expect.data(), e.expect.size()) != 0))
      return false;
  return true;
}

// The failure of a step before any write: rec as a missing file would get
// it, the file closed, errno the step's.
static updated failed(const rec_kind &k, uint8_t *rec, up_start start, const std::vector<edit> &edits, int fd,
                      updated u) {
  int err = errno;
  wanted(k, rec, start, edits);
  if (fd >= 0) close(fd);
  errno = err;
  return u;
}

// The change's lines once its writes are done, before the file's lock goes:
// each field written, or the whole record over a missing or short file.
static void record_change(journal *j, const char *name, const rec_kind &k, const uint8_t *old, const uint8_t *rec,
                          long old_size, const std::vector<const field_def *> *order) {
  if (!j) return;
  std::string lines;
  if (order)
    for (const field_def *f : *order) lines += journal_field(*j, name, *f, old, rec);
  else
    lines = journal_whole(*j, "whole", name, old_size, old, old_size < 0 ? 0 : static_cast<std::size_t>(old_size), rec,
                          k.size);
  journal_append(*j, lines, name);
}

// Whether name still leads to the file open on fd. A program that removed
// or replaced the file while this one waited for its lock leaves a file
// that nobody reads any more under the name.
static bool still_named(int fd, const char *name) {
  struct stat a, b;
  return fstat(fd, &a) == 0 && stat(name, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

updated update_rec(const char *name, const rec_kind &k, uint8_t *rec, up_start start, const std::vector<edit> &edits,
                   lock_waits *waits, journal *j) {
  std::size_t n = k.size;
  updated u{up_how::error, 0};  // an error until the update succeeds
  int fd, got;
  made_how how;
  std::vector<uint8_t> old(n, 0);
  rec_read r;
  for (int tries = 0;; tries++) {  // opened again where the name went elsewhere under the lock's wait
    if (open_for_update(name, k, rec, start, edits, fd, how, j) != 0) return failed(k, rec, start, edits, fd, u);
    if (how == made_how::whole) {
      record_change(j, name, k, nullptr, rec, -1, nullptr);
      return {up_how::created, 0};
    }
    got = read_locked(fd, LOCK_EX, lock_wait::bounded, waits, old.data(), n, r);
    if (got != 0 || still_named(fd, name)) break;
    if (tries == 8) {  // replaced again and again: told, never written where nobody reads
      errno = EAGAIN;
      got = -1;
      break;
    }
    close(fd);
    std::fill(old.begin(), old.end(), 0);
  }
  u.lock = r.lock;
  u.not_regular = r.not_regular;
  if (got != 0) return failed(k, rec, start, edits, fd, u);
  bool whole = static_cast<std::size_t>(r.got) == n;
  bool made = how == made_how::empty && r.got == 0;  // another program may have written it first
  if (!holds_expected(old.data(), whole, edits)) {
    errno = ESTALE;
    return failed(k, rec, start, edits, fd, u);
  }
  if (whole) {
    std::memcpy(rec, old.data(), n);
  } else if (start == up_start::defaults) {
    std::memcpy(rec, old.data(), static_cast<std::size_t>(r.got));
    defaults(k, rec);
  }
  apply_edits(k, rec, edits);

  int err = 0;
  std::size_t took = 0;
  std::vector<const field_def *> order = changed_fields(k, old.data(), rec);
  if (whole && order.empty()) {
    u.how = close(fd) == 0 ? up_how::same : up_how::error;
    return u;
  }
  if (j) journal_take(*j);
  err = whole ? write_fields(fd, rec, old.data(), order, u) : write_whole(fd, k, rec, old.data(), r, made, took, u);
  if (!err) record_change(j, name, k, old.data(), rec, made ? -1 : r.got, whole ? &order : nullptr);
  if (close(fd) != 0 && !err) err = errno;
  if (err && made && unlink(name) != 0) torn_within(k, took, u);
  if (err) {
    errno = err;
    return u;  // still up_how::error
  }
  u.how = made ? up_how::created : up_how::written;
  return u;
}
