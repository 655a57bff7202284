// "lockfile.lck" in umbrsetup: opened at start-up, rebuilt by the menu's L.
// Unlike the configuration files, the lock file is fatal on error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "console.h"
#include "current.h"
#include "fileio.h"
#include "locktable.h"
#include "openrec.h"
#include "reclock.h"
#include "setup.h"

static int lock_fd = -1;  // the start-up handle, kept until a rebuild

// Restores the terminal first, so the report lands on a sane screen, then
// exits with the error number as status.
[[noreturn]] static void fatal(const char *name, const char *op, int err) {
  bool midline = where_x() != 1;
  console_done();
  std::printf("%s%s: %s: error %d (%s)\n", midline ? "\n" : "", name, op, err, std::strerror(err));
  std::exit(err > 0 && err < 256 ? err : 1);
}

// A failed step of the table's file, with the errno it left.
[[noreturn]] static void fatal(const lock_fault &f, int err) { fatal(f.name.c_str(), f.op, err); }

void open_lockfile() {
  lock_fault f;
  lock_fd = lock_open_rw(lock_name);
  // A missing file is made whole (LOCKFILE is still all zero here), so that
  // another program starting at the same moment never reads it short; where
  // the file system cannot, it is made in place under its lock. Either way
  // the journal records the new file.
  bool missing = lock_fd < 0 && errno == ENOENT;
  if (lock_fd < 0) journal_next(journaled);  // one change, however the file is made
  if (missing) {
    journal_take(journaled);  // a failure leaves the file unrecorded, not unmade
    int made = create_whole(lock_name, &LOCKFILE, sizeof LOCKFILE, 0666);
    if (made == 0)
      journal_append(journaled, journal_whole(journaled, "lock", lock_name, -1, nullptr, 0, LOCKFILE.LOCKED, sizeof LOCKFILE),
                     lock_name);
    if (made == 0 || errno == EEXIST) lock_fd = lock_open_rw(lock_name);
  }
  lock_waits waits;  // one start-up, one wait for the table at most
  if (lock_fd < 0) {
    lock_fd = lock_create(f);
    if (lock_fd < 0) fatal(f, errno);
    int lock;
    if (lock_rewrite(lock_fd, true, LOCKFILE, f, lock, &waits, &journaled) != 0) fatal(f, errno);
  }
  rec_read r;
  if (read_locked(lock_fd, LOCK_SH, lock_wait::bounded, &waits, &LOCKFILE, sizeof LOCKFILE, r) != 0)
    fatal(lock_name, "read", errno);
  if (static_cast<std::size_t>(r.got) < sizeof LOCKFILE) fatal(lock_name, "read", ENODATA);  // a short file
  if (r.lock == 0) flock(lock_fd, LOCK_UN);
}

void UPDATELOCKFILE() {
  lock_fault f;
  CLRSCR();
  for (int n = 0; n < lock_nodes; n++) {
    GOTOXY(1, 1);
    write_text("Progress: " + std::to_string(n) + "/" + std::to_string(lock_nodes - 1));
    flush_soon();
    if (lock_probe(n, LOCKFILE.LOCKED[n], f) != 0) fatal(f, errno);
  }
  if (lock_fd >= 0) close(lock_fd);
  lock_fd = -1;
  int lock = 0;  // as with a save, a wait that ran out is not told on the screen
  journal_next(journaled);
  if (lock_save(LOCKFILE, f, lock, nullptr, &journaled) != 0) fatal(f, errno);
  write_line();
  write_text("Done! Press any key to continue...");
  READKEY();
}
