// The loads, saves and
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

#include "fileio.h"
#include "mudvar.h"
#include "openrec.h"
#include "reclock.h"
#include "update.h"

void load_rec(const char *name, const rec_kind &k, void *rec, uint8_t *mark, journal *j) {
  update_rec(name, k, static_cast<uint8_t *>(rec), up_start::defaults, {}, nullptr, j);
  std::memset(mark, 0, k.size);
}

void save_rec(const char *name, const rec_kind &k, void *rec, uint8_t *mark, journal *j) {
  auto *r = static_cast<uint8_t *>(rec);
  std::vector<edit> edits;
  for (int i = 0; i < k.nfields; i++) {
    const field_def &f = k.fields[i];
    bool marked = false;
    for (unsigned b = 0; b < f.span; b++) marked |= mark[f.off + b] != 0;
    if (!marked) continue;
    // A text as far as its length byte goes: the bytes past it are the file's.
    unsigned n = f.kind == field_kind::text ? 1 + static_cast<unsigned>(text_len(r[f.off], f.size)) : f.span;
    edits.push_back({&f, std::vector<uint8_t>(r + f.off, r + f.off + n)});
  }
  if (update_rec(name, k, r, up_start::record, edits, nullptr, j).how != up_how::error) std::memset(mark, 0, k.size);
}

reloaded reload_rec(const char *name, const rec_kind &k, void *rec, const uint8_t *mark) {
  std::size_t n = k.size;
  uint8_t file[sizeof(TMAINTREC)];  // the largest record
  static_assert(sizeof(TMAINTREC) >= sizeof(TCONFIGREC) && sizeof(TMAINTREC) >= sizeof(TCFG3REC));
  // Never a wait: a screen that waits for a key must answer it.
  int fd;
  rec_read r;
  int got = open_rec(name, O_RDONLY, LOCK_SH, lock_wait::never, nullptr, file, n, fd, r);
  if (fd >= 0) close(fd);
  if (r.lock == EWOULDBLOCK) return reloaded::busy;
  // Missing, unreadable or short: left as it is.
  if (got != 0 || static_cast<std::size_t>(r.got) < n) return reloaded::same;
  auto *mine = static_cast<uint8_t *>(rec);
  for (std::size_t b = 0; b < n; b++)
    if (mark[b]) file[b] = mine[b];
  if (std::memcmp(file, mine, n) == 0) return reloaded::same;
  std::memcpy(mine, file, n);
  return reloaded::changed;
}
